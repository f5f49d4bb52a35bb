#pragma once
// How many processors this process may run on, and the worker threads a run may start
// beside its calling thread. The count is the affinity mask's, not the machine's, so a
// process pinned to two of sixteen processors plans for two.

// At least 1.
unsigned ProcessorsAvailable();

// The worker threads of one run, for all of its parallel stages together: stages that run at
// the same time (formatting the placemarks and deflating the archive, say) share one budget
// out between them, so that together they never start more threads than the processors
// leave beside the calling thread. A stage that runs alone may have the whole of it.
class CThreadBudget {
public:
    // The most worth starting: past these, reading the layer and writing the document set
    // the pace, whatever the processors.
    static constexpr unsigned kMostWorkers = 15;

    // One less than the processors this process may run on, at most kMostWorkers; 0 when
    // there is only one.
    static CThreadBudget ForThisProcess();
    explicit CThreadBudget(unsigned workers) : m_workers(workers), m_left(workers) {}

    // The whole budget, for a stage that runs while no other does.
    unsigned Workers() const { return m_workers; }
    // Takes up to wanted workers for a stage that runs beside the ones that took theirs
    // before; the stage starts no more than it was given.
    unsigned Take(unsigned wanted) {
        const unsigned taken = wanted < m_left ? wanted : m_left;
        m_left -= taken;
        return taken;
    }
    // What no stage took yet.
    unsigned Left() const { return m_left; }

private:
    unsigned m_workers;
    unsigned m_left;
};
