#pragma once
// A stand-in for a smooth transformation that is far cheaper than asking it point by point,
// for coordinates that are written with six decimals.
//
// The plane of the source coordinates is cut into square cells. The first time a point falls
// into a cell, the exact transformation is asked for the cell's 4 x 4 Chebyshev nodes, and a
// bicubic polynomial through them stands for it within the cell. The polynomial is checked at
// seven more points (the corners, the middle of two sides and the centre). A cell where it
// strays from the exact answer by more than a small fraction of kTolerance is cut into four
// cells of half its side, each tried the same way, down to an eighth of the side (the error
// of a bicubic shrinks with the fourth power of the side: so the cells keep up with a
// transformation that bends hard, the longitudes near a pole); a cell still too coarse, a cell
// where an answer is missing or comes close to the antimeridian or a pole, and a cell not
// wholly inside the domain given, is answered exactly point by point.
//
// Its answers are meant for fixed text with six decimals (printf "%.6f"). A point is answered
// from the polynomial only when every number within kTolerance of that answer has the same
// text, sign included; any other point is given to the exact transformation. So, as long as
// the polynomial keeps within kTolerance of the exact answer everywhere in a cell (it is held
// to a 64th of that at the checks, and a bicubic over a few kilometres of a map projection is
// some ten thousand times closer still), every text comes out as the exact answer's.
//
// The cells' polynomials depend on nothing but the cell, so the answers are the same whatever
// was asked before and whichever copy is asked. Not for several threads at once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Where the cells may answer, in source units: the exact transformation must be the same
// smooth operation throughout it.
struct CellDomain {
    double minX = -HUGE_VAL, minY = -HUGE_VAL, maxX = HUGE_VAL, maxY = HUGE_VAL;
};

class CCellApproximation {
public:
    // Transforms count points in place, exactly; false when any of them does not transform
    // (its numbers are then not finite).
    using Exact = bool (*)(void* context, double* x, double* y, std::size_t count);

    // An x and a y together, in one register where the processor has such registers.
    using Pair = double __attribute__((vector_size(16)));

    // How far, in output units, an answer may be from the exact one.
    static constexpr double kTolerance = 1e-9;

    // Cells built by any of the approximations that hold it, for the others to take instead of
    // building them again: for copies of one transformation on several threads. Thread safe.
    class Shared;
    static std::shared_ptr<Shared> MakeShared();

    // cellSize: the side of a cell in source units, finite and above 0. shared, when given,
    // must only ever be given with the same cellSize, domain and exact transformation.
    CCellApproximation(double cellSize, Exact exact, void* context, const CellDomain& domain = CellDomain(),
                       std::shared_ptr<Shared> shared = nullptr);

    // Transforms count points from (inX, inY) into (outX, outY), which may be the same
    // arrays: each either exactly or within kTolerance, with the exact answer's six-decimal
    // text. False when a point does not transform exactly.
    bool Transform(const double* inX, const double* inY, double* outX, double* outY, std::size_t count);

    // How many points were answered from a polynomial and how many exactly; for tests.
    std::uint64_t Approximated() const { return m_approximated; }
    std::uint64_t AnsweredExactly() const { return m_answeredExactly; }
    // How many cells this one built itself; for tests.
    std::uint64_t Built() const { return m_built; }

private:
    // What a cell does with a point inside it.
    enum class Answer : std::uint8_t { Polynomial, Exactly, Split };
    struct Cell {
        double centreX = 0.0, centreY = 0.0;
        double perHalf = 0.0;  // 2 / the cell's side
        Pair out[16] = {};     // x and y out: coefficient of u^i v^j at [i * 4 + j]
        Answer answer = Answer::Exactly;
        std::uint8_t next = 0;  // of a cell that is split: the level its point's cell is at
    };

    // The cell of the finest level that holds the point at (column, row) in top-level cell
    // units, made on first use; it becomes the last leaf asked for.
    const Cell& LeafAt(double column, double row);
    const Cell& CellAt(int level, std::int64_t column, std::int64_t row);
    void Build(Cell& cell, int level, std::int64_t column, std::int64_t row) const;

    double m_cellSize;
    double m_perCell;  // 1 / m_cellSize
    Exact m_exactTransform;
    void* m_context;
    CellDomain m_domain;
    // Cells by level, column and row; cleared when it grows past a few megabytes.
    std::unordered_map<std::uint64_t, Cell> m_cells;
    // The last leaf asked for, and its extent in top-level cell units: a point at a column
    // and row within [min, end) lies in it.
    const Cell* m_last = nullptr;
    double m_lastMinColumn = 0.0, m_lastEndColumn = 0.0;
    double m_lastMinRow = 0.0, m_lastEndRow = 0.0;
    // The points of one call that go to the exact transformation.
    std::vector<std::size_t> m_pending;
    std::vector<double> m_pendingX, m_pendingY;
    std::uint64_t m_approximated = 0;
    std::uint64_t m_answeredExactly = 0;
    std::uint64_t m_built = 0;
    std::shared_ptr<Shared> m_shared;
};

// True when every number within tolerance of v has the text printf("%.6f") gives v, the
// sign included.
bool SixDecimalTextIsSettled(double v, double tolerance);
// Both numbers of a pair at once: true when SixDecimalTextIsSettled holds for each. The same
// sums, lane by lane, so the same answer, in about half the time.
bool PairTextIsSettled(CCellApproximation::Pair v, double tolerance);
