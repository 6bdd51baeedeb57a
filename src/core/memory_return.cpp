/*
 * Runs the release on the work pool so the last reference dies there; on glibc, malloc_trim(0)
 * then returns free heap memory.
 */
#include "core/memory_return.h"

#include "core/async.h"

#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tessaly::detail {

void releaseToSystemOn(std::shared_ptr<void> object)
{
    static_cast<void>(QtConcurrent::run(workPool(), [object = std::move(object)]() mutable {
        object.reset();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }));
}

}  // namespace tessaly::detail
