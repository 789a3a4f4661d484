#pragma once
// The documentation of an element: the table that names each element's document in the
// documentation folder, the element's own PDF file in the working directory, or one in the
// folders of user models; opened by the window layer's documentation viewer.
#include <string>

// The document of an element in the table (letter case ignored), or null.
const char* element_doc_lookup(const char* element);
int element_doc_count();

enum ElementDocKind {
    DOC_NONE = 0,
    DOC_TABLE = 1,        // path: the table's document, in the documentation folder
    DOC_FILE = 2,         // path: a whole path
    DOC_TOOL_ELEMENT = 3  // an element of the tool buttons that has no document
};
struct ElementDoc {
    int kind = DOC_NONE;
    std::string path;
};
ElementDoc element_doc_find(const char* element);
// Whether the Info button of the Properties dialog is on for an element (null: an object
// without a symbol).
bool element_doc_available(const char* element);
void show_element_doc(const char* element);
