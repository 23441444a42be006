// Vector algebra of a crystal cell: reciprocal and cofactor bases, cross
// product, fractional <-> Cartesian. Every sum and product is taken in the
// order written beside it; the results are compared bit for bit.
#pragma once
#include <array>
#include <cstddef>
#include <span>

#include "crystal/crystal.hpp"

namespace mod_crystal {

using vec3 = std::array<double, 3>;

// B(:,j) = a(j+1) x a(j+2) / |D|, volume = |D| with D = (a1x*B11 + a1y*B21) + a1z*B31;
// then the lengths sqrt((x^2 + y^2) + z^2) of A's columns and of B's columns.
void recip(double& volume, const matrix3& a, matrix3& b, vec3& anorm, vec3& bnorm);

// The cofactor basis of c.acell into c.bcell (undivided) and its signed determinant.
void lattic(crystal& c, double& volume);

// c = u x v; all inputs are read before c is written.
void expro(vec3& c, const vec3& u, const vec3& v);

// c = A d, component i summed as (Ai1*d1 + Ai2*d2) + Ai3*d3; c may be d.
void dire2car(std::span<const double, 3> d, std::span<double, 3> c, const matrix3& a);

// Each of the n vectors r in v becomes (b1.r, b2.r, b3.r), bk column k of B,
// summed as (bkx*x + bky*y) + bkz*z. Nothing happens for n <= 0.
void kardir(std::ptrdiff_t n, std::span<double> v, const matrix3& b);

// The same from the vectors of `from` into `to` (3n values each; they may be
// the same).
void kardir(std::ptrdiff_t n, std::span<const double> from, std::span<double> to, const matrix3& b);

// The cofactor basis divided by the signed determinant: the true inverse's rows
// as columns. Identical to recip's B when the cell is right-handed, its exact
// negation when left-handed, so kardir with it keeps the sign of Cartesian input.
void dual_basis(const matrix3& a, matrix3& b);

}  // namespace mod_crystal
