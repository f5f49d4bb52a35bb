#pragma once
// Placemarks formatted on worker threads and written in feature order. Formatting the
// vertices is most of a conversion's work and each placemark's text depends on its own
// feature only, so batches of features go to workers while the calling thread walks the
// set and looks up the rows. Whoever finishes the batch next in order writes it, and the
// finished ones behind it, to the file, so the calling thread is not held up by the
// writes. The document is the same, byte for byte, as one writer on one thread makes.
//
// Only the calling thread touches the feature set and the record set; the workers read the
// geometries handed to them, which nothing changes while the pipeline runs. The file is
// written by one thread at a time, and by none but the caller outside Add and Finish.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/outputfile.h"
#include "app/rings.h"

class CGeometry;
class CPlacemarkWriter;

class CPlacemarkPipeline {
public:
    // With no workers (or none the system would start) the calling thread formats the
    // batches itself, as it does whenever it would otherwise wait for one.
    CPlacemarkPipeline(COutputFile& out, RingLayout layout, unsigned workers);
    // Stops the workers. Batches queued but not written may still go out, whole and in order,
    // or not at all; the batch being filled never does.
    ~CPlacemarkPipeline();
    CPlacemarkPipeline(const CPlacemarkPipeline&) = delete;
    CPlacemarkPipeline& operator=(const CPlacemarkPipeline&) = delete;

    // Queues one placemark of geometry, every vertex at height. Answers how many queued
    // placemarks went to the file meanwhile.
    std::size_t Add(CGeometry& geometry, double height);
    // Writes every queued placemark; answers how many that was.
    std::size_t Finish();

    // The workers worth starting for a conversion on this machine: one less than the
    // processors this process may run on, at most three; 0 when there is only one.
    static unsigned WorkersForThisMachine();

private:
    struct Item {
        CGeometry* geometry;
        double height;
    };
    enum class State { Filling, Queued, Done };
    struct Batch {
        std::vector<Item> items;
        std::string text;
        State state = State::Filling;
    };

    void Submit();
    // Waits, under lock, until done() holds, formatting queued batches meanwhile rather
    // than sit idle.
    template <typename Done>
    void WaitFormatting(std::unique_lock<std::mutex>& lock, Done done);
    // The placemarks written since the last call; under lock.
    std::size_t TakeWritten();
    void Work();
    // Formats the batch with writer into text, hands the text to the batch and, when no one
    // else is writing, writes the finished batches that are next in order. Called without
    // the lock.
    void Format(Batch& batch, CPlacemarkWriter& writer, std::string& text);
    // Writes finished batches in order while the next one is finished; under lock, which
    // it lets go around each write.
    void WriteInOrder(std::unique_lock<std::mutex>& lock);

    COutputFile& m_out;
    RingLayout m_layout;
    std::vector<Batch> m_batches;  // a ring: batch number n lives at n % size
    // Under m_mutex: batches handed over, taken for formatting and written to the file, the
    // placemarks written and not yet reported, and whether a thread is writing.
    std::size_t m_submitted = 0;
    std::size_t m_taken = 0;
    std::size_t m_written = 0;
    std::size_t m_unreported = 0;
    bool m_writing = false;

    std::mutex m_mutex;
    std::condition_variable m_queued;  // a batch was submitted, or the workers must stop
    std::condition_variable m_done;    // a batch was formatted
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    // The calling thread's own writer, for the batches it formats while it waits.
    std::string m_text;
    std::unique_ptr<CPlacemarkWriter> m_writer;
};
