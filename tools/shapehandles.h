#pragma once
// One owner for each shapelib handle and shape record the writers make.
#include <shapefil.h>

#include <memory>

namespace shapewriter {

struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ObjDestroyer {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};

using ShpHandlePtr = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfHandlePtr = std::unique_ptr<DBFInfo, DbfCloser>;
using ShapePtr = std::unique_ptr<SHPObject, ObjDestroyer>;

}  // namespace shapewriter
