// A truncated Taylor series in temperature: c[k] = f^(k)(T) / k!. Arithmetic on jets
// carries exact derivatives up to order K through the equation-of-state formulas, so
// every d/dT the engine answers is analytic, never a finite difference.
#pragma once

#include <array>
#include <cmath>

namespace zivare::thermo {

// Carries a value and its first K Taylor coefficients through arithmetic, log and sqrt, so a
// formula written once yields its own derivatives. Each operator computes coefficient k from
// coefficients of order k and lower, which is why the recurrences run upward. Coefficients are
// stored divided by k!, and derivative() multiplies the factorial back.
template <int K>
struct Jet {
  static_assert(K >= 0, "a jet has a value at least");
  std::array<double, K + 1> c{};

  static Jet constant(double v) {
    Jet j;
    j.c[0] = v;
    return j;
  }
  // The independent variable itself: value t, first derivative 1.
  static Jet variable(double t) {
    Jet j;
    j.c[0] = t;
    if constexpr (K >= 1) j.c[1] = 1.0;
    return j;
  }
  double value() const { return c[0]; }
  // The k-th derivative (k! c[k]).
  double derivative(int k = 1) const {
    // k must lie between 0 and K. For k = 3 the loop gives the factor 6.
    double f = 1.0;
    for (int i = 2; i <= k; ++i) f *= i;
    return f * c[k];
  }
};

template <int K>
inline Jet<K> operator+(Jet<K> a, const Jet<K>& b) {
  for (int k = 0; k <= K; ++k) a.c[k] += b.c[k];
  return a;
}
template <int K>
inline Jet<K> operator-(Jet<K> a, const Jet<K>& b) {
  for (int k = 0; k <= K; ++k) a.c[k] -= b.c[k];
  return a;
}
template <int K>
inline Jet<K> operator-(Jet<K> a) {
  for (int k = 0; k <= K; ++k) a.c[k] = -a.c[k];
  return a;
}
template <int K>
inline Jet<K> operator+(Jet<K> a, double b) {
  a.c[0] += b;
  return a;
}
template <int K>
inline Jet<K> operator+(double b, Jet<K> a) {
  a.c[0] += b;
  return a;
}
template <int K>
inline Jet<K> operator-(Jet<K> a, double b) {
  a.c[0] -= b;
  return a;
}
template <int K>
inline Jet<K> operator-(double b, const Jet<K>& a) {
  Jet<K> r = -a;
  r.c[0] += b;
  return r;
}
template <int K>
inline Jet<K> operator*(Jet<K> a, double b) {
  for (int k = 0; k <= K; ++k) a.c[k] *= b;
  return a;
}
template <int K>
inline Jet<K> operator*(double b, Jet<K> a) {
  return a * b;
}
template <int K>
inline Jet<K> operator/(Jet<K> a, double b) {
  return a * (1.0 / b);
}
template <int K>
inline Jet<K> operator*(const Jet<K>& a, const Jet<K>& b) {
  Jet<K> r;
  // Cauchy product: T * T at T = 3 multiplies (3, 1, 0) by itself into (9, 6, 1), whose second
  // derivative is 2 * 1 = 2.
  for (int k = 0; k <= K; ++k) {
    double s = 0;
    for (int j = 0; j <= k; ++j) s += a.c[j] * b.c[k - j];
    r.c[k] = s;
  }
  return r;
}
template <int K>
inline Jet<K> operator/(const Jet<K>& a, const Jet<K>& b) {
  Jet<K> r;
  const double inv = 1.0 / b.c[0];
  // Solves r * b = a order by order, so b's value must not be zero. For 1 / T at T = 2 this gives
  // (0.5, -0.25, 0.125).
  for (int k = 0; k <= K; ++k) {
    double s = a.c[k];
    for (int j = 1; j <= k; ++j) s -= b.c[j] * r.c[k - j];
    r.c[k] = s * inv;
  }
  return r;
}
template <int K>
inline Jet<K> operator/(double a, const Jet<K>& b) {
  return Jet<K>::constant(a) / b;
}

template <int K>
inline Jet<K> log(const Jet<K>& a) {
  Jet<K> r;
  r.c[0] = std::log(a.c[0]);
  const double inv = 1.0 / a.c[0];
  // Follows from a * r' = a', and needs a value above zero. At T = 2, log T gives (0.693, 0.5,
  // -0.125).
  for (int k = 1; k <= K; ++k) {
    double s = k * a.c[k];
    for (int j = 1; j < k; ++j) s -= j * r.c[j] * a.c[k - j];
    r.c[k] = s * inv / k;
  }
  return r;
}
template <int K>
inline Jet<K> sqrt(const Jet<K>& a) {
  Jet<K> r;
  r.c[0] = std::sqrt(a.c[0]);
  const double inv = 0.5 / r.c[0];
  // Follows from r * r = a. The two products that hold r.c[k] are moved to the left, hence the 0.5
  // in inv. A value of zero would divide by zero.
  for (int k = 1; k <= K; ++k) {
    double s = a.c[k];
    for (int j = 1; j < k; ++j) s -= r.c[j] * r.c[k - j];
    r.c[k] = s * inv;
  }
  return r;
}

// d/dT of a jet: one order less.
template <int K>
inline Jet<K - 1> derivativeOf(const Jet<K>& a) {
  Jet<K - 1> r;
  // (9, 6, 1) becomes (6, 2). K must be at least 1, since a jet of order -1 fails the assertion in
  // Jet.
  for (int k = 0; k < K; ++k) r.c[k] = (k + 1) * a.c[k + 1];
  return r;
}
template <int L, int K>
inline Jet<L> truncated(const Jet<K>& a) {
  static_assert(L <= K, "truncation only drops orders");
  Jet<L> r;
  for (int k = 0; k <= L; ++k) r.c[k] = a.c[k];
  return r;
}

}  // namespace zivare::thermo
