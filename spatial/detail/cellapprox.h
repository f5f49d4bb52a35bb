#pragma once
// A stand-in for a smooth transformation that is far cheaper than asking it point by point,
// for coordinates that are written with six decimals.
//
// The plane of the source coordinates is cut into square cells. The first time a point falls
// into a cell, the exact transformation is asked for the cell's 4 x 4 Chebyshev nodes, and a
// bicubic polynomial through them stands for it within the cell. The polynomial is checked at
// seven more points (the corners, the middle of two sides and the centre); a cell where it
// strays from the exact answer by more than a small fraction of kTolerance, or where an answer
// is missing or comes close to the antimeridian or a pole, is answered exactly point by point.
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
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CCellApproximation {
public:
    // Transforms count points in place, exactly; false when any of them does not transform
    // (its numbers are then not finite).
    using Exact = bool (*)(const void* context, double* x, double* y, std::size_t count);

    // An x and a y together, in one register where the processor has such registers.
    using Pair = double __attribute__((vector_size(16)));

    // How far, in output units, an answer may be from the exact one.
    static constexpr double kTolerance = 1e-9;

    // cellSize: the side of a cell in source units, finite and above 0.
    CCellApproximation(double cellSize, Exact exact, const void* context);

    // Transforms count points from (inX, inY) into (outX, outY), which may be the same
    // arrays: each either exactly or within kTolerance, with the exact answer's six-decimal
    // text. False when a point does not transform exactly.
    bool Transform(const double* inX, const double* inY, double* outX, double* outY, std::size_t count);

    // How many points were answered from a polynomial and how many exactly; for tests.
    std::uint64_t Approximated() const { return m_approximated; }
    std::uint64_t AnsweredExactly() const { return m_answeredExactly; }

private:
    struct Cell {
        double centreX = 0.0, centreY = 0.0;
        Pair out[16] = {};  // x and y out: coefficient of u^i v^j at [i * 4 + j]
        bool exactOnly = true;
    };

    const Cell& CellAt(std::int64_t column, std::int64_t row);
    void Build(Cell& cell, std::int64_t column, std::int64_t row) const;

    double m_cellSize;
    double m_perCell;   // 1 / m_cellSize
    double m_halfSize;  // m_cellSize / 2
    Exact m_exactTransform;
    const void* m_context;
    // Cells by column and row; cleared when it grows past a few megabytes.
    std::unordered_map<std::uint64_t, Cell> m_cells;
    std::uint64_t m_lastKey = 0;
    const Cell* m_last = nullptr;
    // The points of one call that go to the exact transformation.
    std::vector<std::size_t> m_pending;
    std::vector<double> m_pendingX, m_pendingY;
    std::uint64_t m_approximated = 0;
    std::uint64_t m_answeredExactly = 0;
};

// True when every number within tolerance of v has the text printf("%.6f") gives v, the
// sign included.
bool SixDecimalTextIsSettled(double v, double tolerance);
