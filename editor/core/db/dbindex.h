#pragma once
// An index by position of the objects a wire end or a pin can connect to (instance pins,
// wires, buses), for the reconnection of a whole set at once: each query looks at the few
// objects near its point instead of walking the design.
//
// It holds while a ConnectIndexScope lives. Objects pushed on the head of the design list are
// picked up as they come; a change of shape is announced by the code that makes it
// (db_index_touch, right after the change), a removal by db_delete_object (db_index_forget).
#include <vector>

#include "dbsch.h"

class ConnectIndexScope {
public:
    explicit ConnectIndexScope(DesignObject** head);
    ~ConnectIndexScope();
    ConnectIndexScope(const ConnectIndexScope&) = delete;
    ConnectIndexScope& operator=(const ConnectIndexScope&) = delete;

private:
    bool owner_;
};

void db_index_touch(const DesignObject* obj);
void db_index_forget(const DesignObject* obj);
// The objects of list that may lie within sqrt(best) of the point, in list order; false when
// no index answers for list and reach, and the list is to be walked.
bool db_index_near(int px, int py, long long best, const DesignObject* list, std::vector<DesignObject*>* out);
