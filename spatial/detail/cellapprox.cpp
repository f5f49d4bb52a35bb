#include "spatial/detail/cellapprox.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// The four Chebyshev nodes of [-1, 1], where a cubic through them strays least between them.
const std::array<double, 4>& Nodes() {
    static const std::array<double, 4> nodes = [] {
        std::array<double, 4> t{};
        for (int k = 0; k < 4; ++k) t[static_cast<std::size_t>(k)] = std::cos((2 * k + 1) * M_PI / 8);
        return t;
    }();
    return nodes;
}

// The inverse of the Vandermonde matrix of the nodes (row k: 1, t_k, t_k^2, t_k^3): it turns
// the values at the nodes into the coefficients of the cubic through them.
using Matrix4 = std::array<std::array<double, 4>, 4>;
const Matrix4& FromNodeValues() {
    static const Matrix4 inverse = [] {
        Matrix4 a{}, inv{};
        for (int k = 0; k < 4; ++k) {
            double power = 1.0;
            for (int i = 0; i < 4; ++i) {
                a[k][i] = power;
                inv[k][i] = k == i ? 1.0 : 0.0;
                power *= Nodes()[static_cast<std::size_t>(k)];
            }
        }
        // Gauss-Jordan with partial pivoting.
        for (int c = 0; c < 4; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 4; ++r) {
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
            }
            std::swap(a[c], a[pivot]);
            std::swap(inv[c], inv[pivot]);
            const double d = a[c][c];
            for (int i = 0; i < 4; ++i) {
                a[c][i] /= d;
                inv[c][i] /= d;
            }
            for (int r = 0; r < 4; ++r) {
                if (r == c) continue;
                const double f = a[r][c];
                for (int i = 0; i < 4; ++i) {
                    a[r][i] -= f * a[c][i];
                    inv[r][i] -= f * inv[c][i];
                }
            }
        }
        return inv;
    }();
    return inverse;
}

// The powers of a cell coordinate, for the bicubic.
struct Powers {
    double p1, p2, p3;
    explicit Powers(double t) : p1(t), p2(t * t), p3(t * t * t) {}
};

// The bicubic at (u, v), coefficient of u^i v^j at c[i * 4 + j]: for one output, or for x and
// y at once. Written out term by term so that the products do not wait on each other as
// Horner's rule would have them.
template <typename T>
inline T Evaluate(const T* c, const Powers& u, const Powers& v) {
    const T r0 = c[0] + c[1] * v.p1 + c[2] * v.p2 + c[3] * v.p3;
    const T r1 = c[4] + c[5] * v.p1 + c[6] * v.p2 + c[7] * v.p3;
    const T r2 = c[8] + c[9] * v.p1 + c[10] * v.p2 + c[11] * v.p3;
    const T r3 = c[12] + c[13] * v.p1 + c[14] * v.p2 + c[15] * v.p3;
    return r0 + r1 * u.p1 + r2 * u.p2 + r3 * u.p3;
}

template <typename T>
inline T Evaluate(const T* c, double u, double v) {
    return Evaluate(c, Powers(u), Powers(v));
}

// Where the polynomial is checked against the exact answers, in cell units.
constexpr double kChecks[][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}, {1, 0}, {0, -1}};
constexpr std::size_t kCheckCount = sizeof kChecks / sizeof kChecks[0];

// How many times a cell may be halved: the finest cells have an eighth of the side.
constexpr int kDeepest = 3;
// The most a polynomial may miss a check by: well inside the tolerance, as the checks are
// only a few of the cell's points.
constexpr double kCheckLimit = CCellApproximation::kTolerance / 64;
// Top-level cell indices beyond this are left to the exact transformation (and keep the key
// exact: 31 bits for the column and the row at every level, 2 for the level).
constexpr double kIndexLimit = 1u << (29 - kDeepest);
// Past this many cells (about 5 MiB) the cache starts again.
constexpr std::size_t kMostCells = 16384;

// floor(t) for |t| below 2^62, without the call std::floor is on processors before SSE 4.1.
inline std::int64_t Floor(double t) {
    const auto whole = static_cast<std::int64_t>(t);  // towards zero
    return whole - (t < static_cast<double>(whole) ? 1 : 0);
}

inline std::uint64_t KeyOf(int level, std::int64_t column, std::int64_t row) {
    return (static_cast<std::uint64_t>(level) << 62) | (static_cast<std::uint64_t>(column + (1 << 30)) << 31) |
           static_cast<std::uint64_t>(row + (1 << 30));
}

}  // namespace

bool SixDecimalTextIsSettled(double v, double tolerance) {
    // Beyond this the text is not a coordinate's anyway; and the scaled value must stay well
    // inside the doubles' integers.
    if (!(std::fabs(v) < 1e9)) return false;
    const double t = v * 1e6;
    // The text is the scaled value rounded to an integer, with the sign in front. Every
    // number within tolerance scales to within reach of t, with room for the rounding of
    // the scaling and of the sums here.
    const double reach = tolerance * 1e6 + std::fabs(t) * 0x1p-48 + 0x1p-40;
    if (std::fabs(t) <= reach) return false;  // "-0.000000" against "0.000000"
        // The integer nearest t (adding and taking away 1.5 * 2^52 rounds to one, |t| being far
        // below 2^51): all of them round to it when none is as far as half-way to the next.
#if FLT_EVAL_METHOD == 0
    constexpr double kRounder = 0x1.8p52;
    const double nearest = (t + kRounder) - kRounder;
#else
    // Sums carried in wider registers (x87) would not round at the double's last bit.
    const double nearest = std::nearbyint(t);
#endif
    return std::fabs(t - nearest) + reach < 0.5;
}

bool PairTextIsSettled(CCellApproximation::Pair v, double tolerance) {
#if FLT_EVAL_METHOD == 0
    using Pair = CCellApproximation::Pair;
    using Mask = long long __attribute__((vector_size(16)));
    // |v| by clearing the sign bits.
    auto abs = [](Pair p) {
        const Mask noSign = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
        Mask bits;
        std::memcpy(&bits, &p, sizeof bits);
        bits &= noSign;
        std::memcpy(&p, &bits, sizeof p);
        return p;
    };
    // SixDecimalTextIsSettled's steps, in its order.
    const Pair t = v * 1e6;
    const Pair reach = tolerance * 1e6 + abs(t) * 0x1p-48 + 0x1p-40;
    constexpr double kRounder = 0x1.8p52;
    const Pair nearest = (t + kRounder) - kRounder;
    const Mask settled = (abs(v) < 1e9) & (abs(t) > reach) & (abs(t - nearest) + reach < 0.5);
    return (settled[0] & settled[1]) != 0;
#else
    return SixDecimalTextIsSettled(v[0], tolerance) && SixDecimalTextIsSettled(v[1], tolerance);
#endif
}

class CCellApproximation::Shared {
public:
    // The cell at key, copied into cell, when one was built.
    bool Find(std::uint64_t key, Cell& cell) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_cells.find(key);
        if (found == m_cells.end()) return false;
        cell = found->second;
        return true;
    }
    void Add(std::uint64_t key, const Cell& cell) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // As large as one approximation's own cache: it starts again there too.
        if (m_cells.size() >= kMostCells) m_cells.clear();
        m_cells.emplace(key, cell);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Cell> m_cells;
};

std::shared_ptr<CCellApproximation::Shared> CCellApproximation::MakeShared() { return std::make_shared<Shared>(); }

CCellApproximation::CCellApproximation(double cellSize, Exact exact, void* context, const CellDomain& domain,
                                       std::shared_ptr<Shared> shared)
    : m_cellSize(cellSize),
      m_perCell(1.0 / cellSize),
      m_exactTransform(exact),
      m_context(context),
      m_domain(domain),
      m_shared(std::move(shared)) {}

void CCellApproximation::Build(Cell& cell, int level, std::int64_t column, std::int64_t row) const {
    const double size = std::ldexp(m_cellSize, -level), halfSize = size / 2;
    cell.centreX = (static_cast<double>(column) + 0.5) * size;
    cell.centreY = (static_cast<double>(row) + 0.5) * size;
    cell.perHalf = 1.0 / halfSize;
    cell.answer = Answer::Exactly;
    if (!(cell.centreX - halfSize >= m_domain.minX && cell.centreX + halfSize <= m_domain.maxX &&
          cell.centreY - halfSize >= m_domain.minY && cell.centreY + halfSize <= m_domain.maxY))
        return;
    // The 16 nodes, node (k, l) at [k * 4 + l], then the checks.
    constexpr std::size_t kPoints = 16 + kCheckCount;
    double x[kPoints], y[kPoints];
    for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t l = 0; l < 4; ++l) {
            x[k * 4 + l] = cell.centreX + Nodes()[k] * halfSize;
            y[k * 4 + l] = cell.centreY + Nodes()[l] * halfSize;
        }
    }
    for (std::size_t c = 0; c < kCheckCount; ++c) {
        x[16 + c] = cell.centreX + kChecks[c][0] * halfSize;
        y[16 + c] = cell.centreY + kChecks[c][1] * halfSize;
    }
    if (!m_exactTransform(m_context, x, y, kPoints)) return;
    for (std::size_t p = 0; p < kPoints; ++p) {
        // Longitudes wrap at the antimeridian and meridians meet at the poles: no cubic there.
        if (!(std::fabs(x[p]) <= 179.5 && std::fabs(y[p]) <= 89.5)) return;
    }
    // Coefficients C = A F A^T, F the values at the nodes, A the inverse Vandermonde matrix.
    const Matrix4& a = FromNodeValues();
    for (int o = 0; o < 2; ++o) {
        const double* values = o == 0 ? x : y;
        double half[4][4];  // A F
        for (int i = 0; i < 4; ++i) {
            for (int l = 0; l < 4; ++l) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k) sum += a[i][k] * values[k * 4 + l];
                half[i][l] = sum;
            }
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                double sum = 0.0;
                for (int l = 0; l < 4; ++l) sum += half[i][l] * a[j][l];
                cell.out[i * 4 + j][o] = sum;
            }
        }
    }
    // Whether every check is within the limit (a NaN is not), and the least misfit of a check,
    // in units of the limit: how far off the polynomial is all over the cell, not only where
    // it is worst.
    bool fits = true;
    double least = HUGE_VAL;
    for (std::size_t c = 0; c < kCheckCount; ++c) {
        const Pair out = Evaluate(cell.out, kChecks[c][0], kChecks[c][1]);
        const double missX = std::fabs(out[0] - x[16 + c]) / kCheckLimit;
        const double missY = std::fabs(out[1] - y[16 + c]) / kCheckLimit;
        if (!(missX <= 1.0) || !(missY <= 1.0)) fits = false;
        // A NaN leaves the least as it is.
        const double miss = std::max(missX, missY);
        if (miss < least) least = miss;
    }
    if (fits) {
        cell.answer = Answer::Polynomial;
        return;
    }
    if (level == kDeepest) return;
    // Too coarse for the polynomial: cells of half the side may do. A cubic's misfit falls
    // with the fourth power of the side, so each halving takes it to about a sixteenth; a
    // level where even the least misfit would still be four times too much is halved again
    // before it is built. Which level answers changes only the work: every cell that answers
    // passed its own checks.
    cell.answer = Answer::Split;
    int next = level + 1;
    for (double expected = least / 16; next < kDeepest && expected > 4; expected /= 16) ++next;
    cell.next = static_cast<std::uint8_t>(next);
}

const CCellApproximation::Cell& CCellApproximation::CellAt(int level, std::int64_t column, std::int64_t row) {
    const std::uint64_t key = KeyOf(level, column, row);
    auto found = m_cells.find(key);
    if (found == m_cells.end()) {
        if (m_cells.size() >= kMostCells) {
            m_cells.clear();
            m_last = nullptr;
        }
        found = m_cells.emplace(key, Cell()).first;
        // Another copy's cell is the one this one would build: the cells depend on nothing
        // but the cell.
        if (!m_shared || !m_shared->Find(key, found->second)) {
            Build(found->second, level, column, row);
            ++m_built;
            if (m_shared) m_shared->Add(key, found->second);
        }
    }
    // The map's elements stay where they are as it grows.
    return found->second;
}

const CCellApproximation::Cell& CCellApproximation::LeafAt(double column, double row) {
    // Halving a cell doubles the scale exactly, so a point's cell at each level lies inside
    // its cell at the level above.
    for (int level = 0;;) {
        const auto scale = static_cast<double>(1 << level);
        const std::int64_t c = Floor(column * scale), r = Floor(row * scale);
        const Cell& cell = CellAt(level, c, r);
        if (cell.answer == Answer::Split) {
            level = cell.next;
            continue;
        }
        // Scaling by a power of two is exact both ways, so a column is in this range exactly
        // when Floor(column * scale) is c.
        m_last = &cell;
        m_lastMinColumn = static_cast<double>(c) / scale;
        m_lastEndColumn = static_cast<double>(c + 1) / scale;
        m_lastMinRow = static_cast<double>(r) / scale;
        m_lastEndRow = static_cast<double>(r + 1) / scale;
        return cell;
    }
}

bool CCellApproximation::Transform(const double* inX, const double* inY, double* outX, double* outY,
                                   std::size_t count) {
    m_pending.clear();
    // The loop's state in locals: the writes to outX and outY could otherwise be this object's
    // numbers, for all the compiler knows, and have them read again for every point.
    const double perCell = m_perCell;
    const Cell* last = m_last;
    double minColumn = m_lastMinColumn, endColumn = m_lastEndColumn, minRow = m_lastMinRow, endRow = m_lastEndRow;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = inX[i], y = inY[i];
        const double column = x * perCell, row = y * perCell;
        // A NaN fails both tests too.
        if (!(std::fabs(column) < kIndexLimit && std::fabs(row) < kIndexLimit)) {
            m_pending.push_back(i);
            continue;
        }
        // Most points fall into the cell of the point before.
        if (!(last && column >= minColumn && column < endColumn && row >= minRow && row < endRow)) {
            last = &LeafAt(column, row);
            minColumn = m_lastMinColumn;
            endColumn = m_lastEndColumn;
            minRow = m_lastMinRow;
            endRow = m_lastEndRow;
        }
        const Cell& cell = *last;
        if (cell.answer != Answer::Polynomial) {
            m_pending.push_back(i);
            continue;
        }
        const Powers u((x - cell.centreX) * cell.perHalf), v((y - cell.centreY) * cell.perHalf);
        const Pair out = Evaluate(cell.out, u, v);
        if (!PairTextIsSettled(out, kTolerance)) {
            m_pending.push_back(i);
            continue;
        }
        outX[i] = out[0];
        outY[i] = out[1];
    }
    m_approximated += count - m_pending.size();
    m_answeredExactly += m_pending.size();
    if (m_pending.empty()) return true;
    // A pending point's input is still there, whether or not the arrays are the same.
    m_pendingX.resize(m_pending.size());
    m_pendingY.resize(m_pending.size());
    for (std::size_t p = 0; p < m_pending.size(); ++p) {
        m_pendingX[p] = inX[m_pending[p]];
        m_pendingY[p] = inY[m_pending[p]];
    }
    const bool transformed = m_exactTransform(m_context, m_pendingX.data(), m_pendingY.data(), m_pending.size());
    for (std::size_t p = 0; p < m_pending.size(); ++p) {
        outX[m_pending[p]] = m_pendingX[p];
        outY[m_pending[p]] = m_pendingY[p];
    }
    return transformed;
}
