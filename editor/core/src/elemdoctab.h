#pragma once
// The element documentation table as data: the editor looks elements up in it, and the build
// writes a document for every file it names.
struct ElementDocRow {
    const char* element;
    const char* document;
};
inline constexpr ElementDocRow kElementDocs[] = {
#define ELEMENT_DOC(element, document) {element, document},
#include "elemdoc.def"
#undef ELEMENT_DOC
};
