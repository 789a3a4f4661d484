#pragma once
// Module resources: menus, accelerators, dialog templates, string tables, bitmaps and icons
// of each module, written in the layer's resource text (a "<module>.rc.txt" compiled into the
// module by brv_add_resources) and looked up by id or name along the module chain: the
// current resource module first, then the module of the code (or of the dialog, frame or
// template object) that asks, the program, the other modules, and the class library's own.
#include <string>
#include <vector>
#include "plat/gdi.h"
#include "plat/messages.h"
#include "plat/menu.h"

namespace plat {

// Resource ids: a small integer in place of the name pointer, as Windows passes them.
inline const char* MAKEINTRESOURCE(UINT id) { return reinterpret_cast<const char*>(std::uintptr_t(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(const char* name) { return (std::uintptr_t(name) >> 16) == 0; }

// Accelerators.
enum : BYTE { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct ACCEL {
    BYTE fVirt = 0;  // FVIRTKEY: key is a virtual-key code; otherwise a character
    WORD key = 0;
    WORD cmd = 0;
};
PLAT_API HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
// Frees a table made by CreateAcceleratorTable; a loaded one belongs to its module (FALSE).
PLAT_API BOOL DestroyAcceleratorTable(HACCEL table);
PLAT_API int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);  // null out: the count
// A key message matching an entry sends WM_COMMAND (id, 1) to w and answers nonzero.
PLAT_API int TranslateAccelerator(HWND w, HACCEL table, const MSG* m);

// One control of a dialog template, in dialog units.
struct DialogItemTemplate {
    std::string className;  // "Button", "Edit", "Static", "ListBox", "ComboBox", or a registered class
    int id = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0, exStyle = 0;
};
struct DialogTemplate {
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0, exStyle = 0;
    int pointSize = 8;
    std::string fontFace = "MS Sans Serif";
    std::vector<DialogItemTemplate> items;
    // A visible child control, as a template's line would give it.
    void AddItem(const char* cls, int id, const char* text, int x, int y, int cx, int cy, DWORD style) {
        items.push_back(DialogItemTemplate{cls, id, text, x, y, cx, cy, WS_CHILD | WS_VISIBLE | style, 0});
    }
};

// The module whose resources are searched first (plug-ins set theirs around their work);
// null means the program. Returns the previous one.
PLAT_API HINSTANCE SetResourceHandle(HINSTANCE module);
PLAT_API HINSTANCE GetResourceHandle();
// The module that holds a resource (searched along the chain), or null.
enum class ResourceKind { String, Menu, Accelerators, Dialog, Bitmap, Icon, Cursor };
PLAT_API HINSTANCE FindResourceModule(const char* name, ResourceKind kind);

// With a module: only that module. A null module: the chain.
PLAT_API int LoadString(HINSTANCE module, UINT id, char* buf, int size);
PLAT_API std::string LoadStringText(UINT id, HINSTANCE module = nullptr);  // empty when missing
PLAT_API bool LoadStringExists(UINT id, std::string* out, HINSTANCE module = nullptr);
PLAT_API HMENU LoadMenu(HINSTANCE module, const char* name);
// The module's own table, the same one on every load.
PLAT_API HACCEL LoadAccelerators(HINSTANCE module, const char* name);
PLAT_API HBITMAP LoadBitmap(HINSTANCE module, const char* name);
enum : UINT { IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2 };
PLAT_API HANDLE LoadImage(HINSTANCE module, const char* name, UINT type, int cx, int cy, UINT flags);
PLAT_API HICON LoadIcon(HINSTANCE module, const char* name);
PLAT_API HCURSOR LoadCursor(HINSTANCE module, const char* name);
// The stock cursors, for LoadCursor with a null module; the same object on every load.
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_APPSTARTING = MAKEINTRESOURCE(32650);  // the arrow with the hourglass
// Which stock cursor a cursor is (32512 ...), or 0 for one of a module's pictures.
PLAT_API int StockCursorId(HCURSOR cursor);
PLAT_API BOOL DestroyIcon(HICON icon);
PLAT_API const DialogTemplate* FindDialogTemplate(HINSTANCE module, const char* name);
// The names of the dialog templates a module holds (the chain's with a null module), as
// FindDialogTemplate takes them.
PLAT_API std::vector<std::string> DialogTemplateNames(HINSTANCE module = nullptr);
// Lookups without a module made while one lives look first in the module that holds `address`
// (besides the module of the code that asks): the class library passes an object's own class,
// so that a dialog, frame or template defined in a plug-in finds that plug-in's resources
// whatever other modules are loaded.
class PLAT_API ResourceCaller {
public:
    explicit ResourceCaller(const void* address);
    ~ResourceCaller();
    ResourceCaller(const ResourceCaller&) = delete;
    ResourceCaller& operator=(const ResourceCaller&) = delete;

private:
    const void* m_previous;
};
// An address inside the module that defines a polymorphic object's class (its class table).
template <class T>
const void* ClassAddress(const T* object) {
    return object ? *reinterpret_cast<const void* const*>(static_cast<const void*>(object)) : nullptr;
}
// The module file a lookup without a module, made here, takes a resource from (empty: none).
PLAT_API std::string ResourceOrigin(const char* name, ResourceKind kind);
// What each module registered, for checks over every loaded module.
struct ResourceSetInfo {
    std::string path;
    const void* anchor = nullptr;  // an address inside the module
    std::vector<UINT> strings;
    std::vector<std::string> menus, accelerators, dialogs;
};
PLAT_API std::vector<ResourceSetInfo> RegisteredResourceSets();
// The embedded bytes of a bitmap or icon file (png, bmp, ...), or null.
PLAT_API const std::vector<unsigned char>* FindResourceData(HINSTANCE module, const char* name, ResourceKind kind);

// What the generated source of a module calls when the module loads: `anchor` is an address
// inside the module (it tells which module the resources belong to), `text` the resource
// text and `files` the embedded files named by it. False with a message on standard error
// when the text does not parse.
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
PLAT_API bool RegisterModuleResources(const void* anchor, const char* text, const EmbeddedFile* files,
                                      std::size_t fileCount);
// Forgets what was registered under `anchor` (a module being unloaded).
PLAT_API void UnregisterModuleResources(const void* anchor);
// Parses resource text; on failure the error names the line.
PLAT_API bool CheckResourceText(const char* text, std::string* error);
PLAT_API void ResetResourcesForTests();  // forgets the current resource module

}  // namespace plat
