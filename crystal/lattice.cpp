// recip, lattic, expro, dire2car and kardir: the cell's bases and the two
// coordinate conversions, each sum in its written order.
#include "crystal/lattice.hpp"

#include <cmath>

namespace mod_crystal {

namespace {

vec3 column(const matrix3& a, int j) { return {a[idx(1, j)], a[idx(2, j)], a[idx(3, j)]}; }

void set_column(matrix3& a, int j, const vec3& v) {
    a[idx(1, j)] = v[0];
    a[idx(2, j)] = v[1];
    a[idx(3, j)] = v[2];
}

// c1 = a2 x a3, c2 = a3 x a1, c3 = a1 x a2 into b; returns D = c1 . a1.
double cofactors(const matrix3& a, matrix3& b) {
    // The columns are copied before b is written, so the products and D do not change even if b is
    // the same matrix as a.
    const vec3 a1 = column(a, 1), a2 = column(a, 2), a3 = column(a, 3);
    vec3 c;
    expro(c, a2, a3);
    set_column(b, 1, c);
    expro(c, a3, a1);
    set_column(b, 2, c);
    expro(c, a1, a2);
    set_column(b, 3, c);
    return (a1[0] * b[idx(1, 1)] + a1[1] * b[idx(2, 1)]) + a1[2] * b[idx(3, 1)];
}

double length(const matrix3& a, int j) {
    const double x = a[idx(1, j)], y = a[idx(2, j)], z = a[idx(3, j)];
    return std::sqrt((x * x + y * y) + z * z);
}

}  // namespace

void expro(vec3& c, const vec3& u, const vec3& v) {
    const double x = u[1] * v[2] - u[2] * v[1];
    const double y = u[2] * v[0] - u[0] * v[2];
    const double z = u[0] * v[1] - u[1] * v[0];
    c = {x, y, z};
}

void recip(double& volume, const matrix3& a, matrix3& b, vec3& anorm, vec3& bnorm) {
    // Dropping the sign makes each column of b point the opposite way from the true inverse's when
    // the cell is left-handed; dual_basis keeps it.
    const double v = std::fabs(cofactors(a, b));
    for (double& e : b) e = e / v;
    volume = v;
    for (int j = 1; j <= 3; ++j) anorm[j - 1] = length(a, j);
    for (int j = 1; j <= 3; ++j) bnorm[j - 1] = length(b, j);
}

// Works on the unscaled acell, so the volume is in units of alatt cubed, negative for a
// left-handed cell.
void lattic(crystal& c, double& volume) { volume = cofactors(c.acell, c.bcell); }

// For columns (-2,0,0), (0,4,0), (0,0,5) the first cofactor column is (20,0,0) and d = -40, giving
// -0.5 = 1/-2, where recip gives +0.5. A flat cell has d = 0, and the division then yields
// infinities or NaNs.
void dual_basis(const matrix3& a, matrix3& b) {
    const double d = cofactors(a, b);
    for (double& e : b) e = e / d;
}

void dire2car(std::span<const double, 3> d, std::span<double, 3> c, const matrix3& a) {
    const double d1 = d[0], d2 = d[1], d3 = d[2];
    for (int i = 1; i <= 3; ++i) c[i - 1] = (a[idx(i, 1)] * d1 + a[idx(i, 2)] * d2) + a[idx(i, 3)] * d3;
}

void kardir(std::ptrdiff_t n, std::span<double> v, const matrix3& b) { kardir(n, v, v, b); }

void kardir(std::ptrdiff_t n, std::span<const double> from, std::span<double> to, const matrix3& b) {
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const double* r = from.data() + 3 * k;
        double* out = to.data() + 3 * k;
        // All three components are loaded before any is stored, which the in-place overload relies
        // on.
        const double x = r[0], y = r[1], z = r[2];
        // Takes the dot product with column j, where dire2car sums along row i; with b from
        // dual_basis this undoes dire2car, up to rounding.
        for (int j = 1; j <= 3; ++j) out[j - 1] = (b[idx(1, j)] * x + b[idx(2, j)] * y) + b[idx(3, j)] * z;
    }
}

}  // namespace mod_crystal
