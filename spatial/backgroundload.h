#pragma once
// A shape layer read on a thread of its own while the features already read are being used:
// a flat document starts on the first records while the rest of the file is still read, so
// reading the layer and writing the document overlap instead of following one another.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "spatial/features.h"

class CShapeLayer;

class CBackgroundLoad {
public:
    // Starts loading layer (opened, not yet loaded) with up to threads threads, its own among
    // them, in record order as Load reads it, posting no progress. Until Finish, the layer's
    // set, its left-out records and its OutOfMemory belong to the loading thread: only Next
    // reads the set.
    CBackgroundLoad(CShapeLayer& layer, bool* stop, unsigned threads);
    // Waits for the load to end.
    ~CBackgroundLoad();
    CBackgroundLoad(const CBackgroundLoad&) = delete;
    CBackgroundLoad& operator=(const CBackgroundLoad&) = delete;

    // The entry at the cursor and the cursor moved on, as CGeometrySet::Next gives it, once
    // the load has added it: it waits while the load goes on. Null once the load ended
    // before the cursor. Called by one thread only.
    CFeature* Next(FeatureCursor& cursor);
    // Waits for the load to end; afterwards the layer is loaded as Load leaves it. Rethrows
    // the exception that ended the load early (memory that ran out outside the layer's store).
    void Finish();

private:
    void Added(int count);

    CGeometrySet* m_set;
    std::function<void(int)> m_added;
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::size_t m_available = 0;  // entries in the set, under m_mutex
    bool m_ended = false;         // under m_mutex
    std::exception_ptr m_failure;
    std::size_t m_seen = 0;  // entries Next knows are in, read without the lock
    bool m_finished = false;
    std::thread m_thread;
};
