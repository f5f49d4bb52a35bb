#pragma once
// Placemarks formatted on worker threads and written in feature order. Formatting the
// vertices is most of a conversion's work and each placemark's text depends on its own
// feature only, so batches of features go to workers while the calling thread walks the
// set and looks up the rows; whoever finishes the batch next in order writes it, and the
// finished ones behind it, to the sink (common/orderedwork.h). The document is the same,
// byte for byte, as one writer on one thread makes.
//
// Only the calling thread touches the feature set and the record set; the workers read the
// geometries handed to them, which nothing changes while the pipeline runs. The sink is
// written by one thread at a time, and by none but the caller outside Add and Finish. A
// transformed layer is transformed on every thread that formats, each through a copy of the
// transform of its own, which gives the same numbers as the one the caller holds.
//
// One pipeline serves every layer of a run: each thread keeps a writer and a copy of the
// transform for each layer from the start to the end of the run, so going from layer to layer
// (as a tile of several layers does, folder by folder) starts no thread and copies no
// transform.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kml/kmlwriter.h"
#include "output/bytesink.h"
#include "app/request.h"
#include "common/orderedwork.h"
#include "spatial/leftout.h"

class CGeometry;
class CWgs84Transform;

class CPlacemarkPipeline {
public:
    // With no workers (or none the system would start) the calling thread formats the
    // batches itself, as it does whenever it would otherwise wait for one. transform: null
    // writes the coordinates as stored; otherwise it is copied on the calling thread for each
    // thread that formats, and must outlive the pipeline.
    CPlacemarkPipeline(IByteSink& out, RingLayout layout, unsigned workers,
                       const CWgs84Transform* transform = nullptr);
    // For several layers, one transform (or null) a layer, by the layer's place in the run.
    CPlacemarkPipeline(IByteSink& out, RingLayout layout, unsigned workers,
                       const std::vector<const CWgs84Transform*>& transforms);
    // Stops the workers. Batches queued but not written may still go out, whole and in order,
    // or not at all; the batch being filled never does.
    ~CPlacemarkPipeline();
    CPlacemarkPipeline(const CPlacemarkPipeline&) = delete;
    CPlacemarkPipeline& operator=(const CPlacemarkPipeline&) = delete;

    // Queues one placemark of geometry, a feature of the layer given by its place, every
    // vertex at height, carrying text (copied). Answers how many queued placemarks went to the
    // file meanwhile.
    std::size_t Add(CGeometry& geometry, double height, const PlacemarkText& text = PlacemarkText(), int layer = 0);
    // Writes every queued placemark; answers how many that was.
    std::size_t Finish();
    // The features of a layer the writers left out, and why; complete after Finish.
    const CLeftOutLog& LeftOut(int layer = 0) const { return m_leftOut[static_cast<std::size_t>(layer)]; }
    // True once a placemark did not transform (or a thread had no copy of the transform to
    // transform it with): nothing of its batch or of any after it reaches the file, and Add
    // queues nothing more. The placemarks before it did go out.
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }

private:
    struct Item {
        CGeometry* geometry;
        double height;
        std::uint32_t beforeAt, beforeSize, dataAt, dataSize;  // the item's text in the batch's
        std::string_view styleUrl;  // the styles outlive the pipeline
    };
    // The items of a batch are of one layer.
    struct Batch {
        int layer = 0;
        std::vector<Item> items;
        std::string texts;  // every item's PlacemarkText, one after another
        std::string text;
        CLeftOutLog leftOut;
        bool failed = false;  // a placemark did not transform: the text is not to be written
    };
    // One per thread that formats: the text it appends to and, for each layer, its copy of
    // the transform (if any) and a writer.
    struct Formatter {
        struct Layer {
            std::unique_ptr<CWgs84Transform> transform;
            bool usable = true;  // false: a transform was asked for and PROJ could not copy it
            std::unique_ptr<CPlacemarkWriter> writer;
        };
        std::string text;
        CStringSink sink{text};  // appends to text
        std::vector<Layer> layers;
    };
    using Work = COrderedWork<Batch, std::unique_ptr<Formatter>>;

    std::size_t TakeWritten();
    // Gives the texts delivered so far to the sink in one call; only the delivering thread,
    // or the caller once no batch is out.
    void WritePending();

    IByteSink& m_out;
    std::atomic<std::size_t> m_written{0};  // placemarks that reached the file
    std::atomic<bool> m_failed{false};      // a batch in order failed; set by the thread writing
    std::size_t m_reported = 0;
    std::vector<CLeftOutLog> m_leftOut;  // a layer's; only the delivering thread adds to them
    // Texts delivered and not yet written, with their placemarks, and emptied texts that keep
    // their room for batches to come: the file takes about a megabyte at once, which the
    // system writes a fifth faster than the same bytes a batch at a time. Only the
    // delivering thread touches them.
    std::vector<std::string> m_pending, m_spare;
    std::size_t m_pendingBytes = 0, m_pendingPlacemarks = 0;
    Batch* m_filling = nullptr;
    std::unique_ptr<Work> m_work;
};
