#pragma once
// Placemarks formatted on worker threads and written in feature order. Formatting the
// vertices is most of a conversion's work and each placemark's text depends on its own
// feature only, so batches of features go to workers while the calling thread walks the
// set, looks up the rows and writes finished batches to the file. The document is the same,
// byte for byte, as one writer on one thread makes.
//
// Only the calling thread touches the file, the feature set and the record set; the workers
// read the geometries handed to them, which nothing changes while the pipeline runs.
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
    // workers: at least 1.
    CPlacemarkPipeline(COutputFile& out, RingLayout layout, unsigned workers);
    // Stops the workers; anything queued and not yet written is dropped.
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
    // Writes finished batches in order; with wait, first waits for the oldest one, and
    // formats queued batches itself meanwhile rather than sit idle.
    std::size_t WriteFinished(bool wait);
    void Work();
    // Formats the batch with writer into text and hands the text to the batch.
    void Format(Batch& batch, CPlacemarkWriter& writer, std::string& text);

    COutputFile& m_out;
    RingLayout m_layout;
    std::vector<Batch> m_batches;  // a ring: batch number n lives at n % size
    std::size_t m_submitted = 0;   // batches handed to the workers
    std::size_t m_written = 0;     // batches written to the file
    std::size_t m_taken = 0;       // batches a worker has taken; under m_mutex

    std::mutex m_mutex;
    std::condition_variable m_queued;  // a batch was submitted, or the workers must stop
    std::condition_variable m_done;    // a batch was formatted
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    // The calling thread's own writer, for the batches it formats while it waits.
    std::string m_text;
    std::unique_ptr<CPlacemarkWriter> m_writer;
};
