/*
 * Builds the plan records, index table and twiddle tables that a prime-factor stage reads, and
 * computes reference results for the stages themselves. The radix list drives the records and the
 * index table, while a radix p and rest m drive the twiddles, whose memory order follows the
 * chosen grouping. Roots are computed as LongComplex and rounded to Real only when stored. The two
 * reference stages use the same stage_twiddle values but go through naive_dft, so they depend on
 * no table layout. The functions share no mutable state and can be called in any order.
 */
#include "dft/primefactor/kit/pf_kit.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "kit/naive_dft.h"

namespace nxr::test::pf {

// Produces one record per radix except the last, which shows up only as the final record's rest.
// For radices 3, 4, 5 the records are (factor 3, rest 20, stride 1) and (factor 4, rest 5, stride
// 3). Products are formed in 64 bits but stored in 32, so the full length has to stay within int32
// range.
std::vector<FactorRecord> factor_records(std::span<const int> radices) {
  if (radices.size() < 2)
    throw std::invalid_argument("factor_records: a level and a leaf at least");
  std::int64_t length = 1;
  for (int radix : radices) length *= radix;
  std::vector<FactorRecord> records;
  std::int64_t stride = 1, rest = length;
  for (std::size_t i = 0; i + 1 < radices.size(); ++i) {
    // The radix leaves rest before the record is stored and enters stride only afterwards, so
    // factor * rest * stride equals the full length in every record.
    rest /= radices[i];
    records.push_back({radices[i], static_cast<std::int32_t>(rest),
                       static_cast<std::int32_t>(stride), static_cast<std::int32_t>(stride)});
    stride *= radices[i];
  }
  return records;
}

// Reverses the significance of the block digits. With radices 2, 3, 4, 5 only 2 and 3 choose the
// block, giving 0, 2, 4, 1, 3, 5. Two radices leave no digit to choose, so the table is the single
// entry 0.
std::vector<std::int32_t> index_table(std::span<const int> radices) {
  // This check also protects the subtraction below, which is unsigned and would wrap to a huge
  // level count for a list of one.
  if (radices.size() < 2) throw std::invalid_argument("index_table: a level and a leaf at least");
  // Block b spells its digits (j_0, ..., j_(L-1)) with j_0 most significant
  // in the stage buffer; level i's digit steps the input by m_0 ... m_(i-1).
  const std::size_t levels = radices.size() - 2;  // m_0 .. m_(L-1) choose the block
  std::int64_t blocks = 1;
  for (std::size_t i = 0; i < levels; ++i) blocks *= radices[i];
  std::vector<std::int32_t> table(static_cast<std::size_t>(blocks));
  for (std::int64_t b = 0; b < blocks; ++b) {
    std::int64_t rest = b, offset = 0, below = blocks, step = 1;
    for (std::size_t i = 0; i < levels; ++i) {
      below /= radices[i];
      // For b = 4 of 6 blocks with radices 2 and 3, the first digit is 4 / 3 = 1 and adds 1 * 1;
      // the remainder 1 is the second digit and adds 1 * 2, so the offset is 3.
      offset += (rest / below) * step;
      rest %= below;
      step *= radices[i];
    }
    table[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(offset);
  }
  return table;
}

namespace {

template <class Real>
Table<Real> make_table(std::size_t reals) {
  // At least one element is requested, so a table with no entries, such as p = 1 in a small
  // grouping, still has a buffer behind it.
  return std::make_unique<GuardedBuffer<Real>>(std::max<std::size_t>(reals, 1),
                                               GuardOptions{Interior::never_written});
}

template <class Real>
void put(Real* at, const LongComplex& value) {
  at[0] = static_cast<Real>(value.real());
  at[1] = static_cast<Real>(value.imag());
}

template <class Real>
constexpr Real nan_value() {
  return std::numeric_limits<Real>::quiet_NaN();
}

}  // namespace

// The integers share the buffer with the roots, so their 8p bytes are counted in reals: 2p floats
// or p doubles. For p = 5 that makes 20 floats or 15 doubles in total.
template <class Real>
Table<Real> direct_table(int p) {
  // p complex roots, then 2p int32 (2p * 4 bytes).
  const std::size_t reals =
      2 * static_cast<std::size_t>(p) + 8 * static_cast<std::size_t>(p) / sizeof(Real);
  Table<Real> table = make_table<Real>(reals);
  Real* roots = table->data();
  for (int q = 0; q < p; ++q) put(roots + 2 * q, unit_root(q, p, forward_sign));
  auto* wrap = reinterpret_cast<std::int32_t*>(roots + 2 * p);
  // Entries are doubled because a root takes two scalars, so an entry is directly an offset into
  // the roots. Two periods cover the sum of any two residues without a modulo; p = 3 gives 0, 2,
  // 4, 0, 2, 4.
  for (int v = 0; v < 2 * p; ++v) wrap[v] = 2 * (v % p);
  return table;
}

bool generic_radix(int p) { return p > 13 && p % 2 == 1; }

// The generic test comes first, so every other p, even ones above 13 included, lands in a small
// grouping. The same stage can differ by precision: p = 3, m = 6 gives small_groups in double (W =
// 2) but small_pairs in single (W = 4).
template <class Real>
Grouping grouping(int p, int m) {
  const int width = group_width<Real>;
  if (generic_radix(p))
    return m % width == 0 ? Grouping::generic_groups : Grouping::generic_columns;
  if (m % width == 0) return Grouping::small_groups;
  return sizeof(Real) == 8 ? Grouping::small_columns : Grouping::small_pairs;
}

const char* grouping_name(Grouping grouping) {
  switch (grouping) {
    case Grouping::generic_columns: return "generic columns";
    case Grouping::generic_groups: return "generic groups";
    case Grouping::small_groups: return "small-radix groups";
    case Grouping::small_columns: return "small-radix columns";
    case Grouping::small_pairs: return "small-radix pairs";
  }
  return "?";
}

// The product j * c is formed in 64 bits and taken over p * m. For p = 3, m = 4, j = 2, c = 3 this
// is 6/12 of a turn, so the value is -1.
LongComplex stage_twiddle(std::int64_t j, std::int64_t c, int p, int m) {
  return unit_root(j * c, static_cast<std::int64_t>(p) * m, forward_sign);
}

template <class Real>
Table<Real> stage_twiddles(int p, int m, Unread unread) {
  return stage_twiddles<Real>(p, m, grouping<Real>(p, m), unread);
}

template <class Real>
Table<Real> stage_twiddles(int p, int m, Grouping kind, Unread unread) {
  const int width = group_width<Real>;
  const bool groups = kind == Grouping::generic_groups || kind == Grouping::small_groups;
  // The group loop runs m / width times, so a remainder would leave the last columns unwritten: m
  // = 6 with W = 4 would fill columns 0 to 3 only.
  if (groups && m % width != 0)
    throw std::invalid_argument("stage_twiddles: groups need W dividing m");
  const bool generic = kind == Grouping::generic_columns || kind == Grouping::generic_groups;
  const std::int64_t per_column = generic ? p : p - 1;  // entries per column
  const std::size_t reals = 2 * static_cast<std::size_t>(per_column) * static_cast<std::size_t>(m);
  Table<Real> table = make_table<Real>(reals);
  Real* t = table->data();
  const bool nan = unread == Unread::nan;
  auto value = [&](std::int64_t j, std::int64_t c) { return stage_twiddle(j, c, p, m); };

  switch (kind) {
    case Grouping::generic_columns:
      for (std::int64_t c = 0; c < m; ++c)
        for (std::int64_t j = 0; j < p; ++j) {
          Real* at = t + 2 * (c * p + j);
          if (nan && (j == 0 || c == 0)) at[0] = at[1] = nan_value<Real>();
          else put(at, value(j, c));
        }
      break;
    case Grouping::generic_groups:
    case Grouping::small_groups:
      for (std::int64_t g = 0; g < m / width; ++g)
        for (std::int64_t block = 0; block < per_column; ++block) {
          // Small groupings store no j = 0 block, so their block 0 is j = 1; that is why the j ==
          // 0 test below can hold for generic groups only.
          const std::int64_t j = generic ? block : block + 1;
          // A block is W real parts followed by W imaginary parts. With W = 4, p = 3 small, g = 1
          // and block = 1, the block starts at 8 * (1 * 2 + 1) = 24, so w(2, 7) sits at 27 and 31.
          Real* at = t + 2 * width * (g * per_column + block);
          for (int l = 0; l < width; ++l) {
            const LongComplex w = value(j, g * width + l);
            const bool unread_slot = nan && j == 0;
            at[l] = unread_slot ? nan_value<Real>() : static_cast<Real>(w.real());
            at[width + l] = unread_slot ? nan_value<Real>() : static_cast<Real>(w.imag());
          }
        }
      break;
    case Grouping::small_columns:
      for (std::int64_t c = 0; c < m; ++c)
        for (std::int64_t j = 1; j < p; ++j) {
          Real* at = t + 2 * (c * (p - 1) + (j - 1));
          if (nan && c == 0) at[0] = at[1] = nan_value<Real>();
          else put(at, value(j, c));
        }
      break;
    case Grouping::small_pairs: {
      std::int64_t first = 0;
      Real* at = t;
      // Taking column 0 alone when m is odd leaves an even number of columns, so the pair loop
      // drops none. m = 5 gives 0, then (1, 2), (3, 4); m = 6 gives (0, 1), (2, 3), (4, 5).
      if (m % 2 == 1) {
        for (std::int64_t j = 1; j < p; ++j, at += 2) {
          if (nan) at[0] = at[1] = nan_value<Real>();
          else put(at, value(j, 0));
        }
        first = 1;
      }
      for (std::int64_t c = first; c + 1 < m; c += 2)
        for (std::int64_t j = 1; j < p; ++j, at += 4) {
          put(at, value(j, c));
          put(at + 2, value(j, c + 1));
        }
      break;
    }
  }
  return table;
}

// The buffer has to hold the count rounded up to a multiple of width, as a partial last group
// keeps its full spacing. Six elements at width 4 reach scalar 13, and scalars 10, 11, 14 and 15
// are left untouched.
template <class Real>
void write_run(Real* buffer, std::span<const std::complex<Real>> values, int width) {
  for (std::size_t e = 0; e < values.size(); ++e) {
    const auto i = static_cast<std::int64_t>(e);
    buffer[real_position(i, width)] = values[e].real();
    buffer[imag_position(i, width)] = values[e].imag();
  }
}

template <class Real>
std::vector<std::complex<Real>> read_run(const Real* buffer, std::size_t count, int width) {
  std::vector<std::complex<Real>> values(count);
  for (std::size_t e = 0; e < count; ++e) {
    const auto i = static_cast<std::int64_t>(e);
    values[e] = {buffer[real_position(i, width)], buffer[imag_position(i, width)]};
  }
  return values;
}

// Output is contiguous per transform, unlike the twiddled stage, which keeps its results m apart.
// With p = 3, count = 4 and stride = 2, transform 1 reads elements 2, 10, 18 and fills out[3] to
// out[5].
std::vector<LongComplex> reference_first_stage(
    const std::function<LongComplex(std::int64_t)>& element, std::int64_t stride, int p, int count,
    int sign) {
  std::vector<LongComplex> out;
  out.reserve(static_cast<std::size_t>(p) * static_cast<std::size_t>(count));
  std::vector<LongComplex> line(static_cast<std::size_t>(p));
  for (std::int64_t t = 0; t < count; ++t) {
    for (std::int64_t j = 0; j < p; ++j)
      line[static_cast<std::size_t>(j)] = element((t + j * count) * stride);
    const std::vector<LongComplex> y = naive_dft(std::span<const LongComplex>(line), sign);
    out.insert(out.end(), y.begin(), y.end());
  }
  return out;
}

// Column c is gathered and scattered at the same positions: p = 3, m = 4, c = 1 uses 1, 5 and 9 on
// both sides. The size of x is not checked, so the caller must pass p * m values.
std::vector<LongComplex> reference_twiddled_stage(std::span<const LongComplex> x, int p, int m,
                                                  int sign) {
  const auto rows = static_cast<std::size_t>(m);
  std::vector<LongComplex> out(x.size());
  std::vector<LongComplex> line(static_cast<std::size_t>(p));
  for (std::size_t c = 0; c < rows; ++c) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(p); ++j) {
      const LongComplex w =
          stage_twiddle(static_cast<std::int64_t>(j), static_cast<std::int64_t>(c), p, m);
      // stage_twiddle returns the forward value only, so any other sign takes the conjugate.
      line[j] = x[j * rows + c] * (sign == forward_sign ? w : std::conj(w));
    }
    const std::vector<LongComplex> y = naive_dft(std::span<const LongComplex>(line), sign);
    for (std::size_t k = 0; k < static_cast<std::size_t>(p); ++k) out[k * rows + c] = y[k];
  }
  return out;
}

// One pair stands for the inputs j and p - j of an odd p. For p = 17 there are 8 pairs: 128 bytes
// in float or 256 in double, and 512 for the block-split stage in both, since 2W reals are 32
// bytes in either precision.
template <class Real>
std::size_t scratch_bytes(int p, bool block_split_stage) {
  const std::size_t pairs = static_cast<std::size_t>((p - 1) / 2);
  return (block_split_stage ? 64 : 4 * sizeof(Real)) * pairs;
}

// The template bodies are visible only here, so other translation units link against these
// instantiations. A new template declared in the header needs a line for float and one for double.
template Table<float> direct_table<float>(int);
template Grouping grouping<float>(int, int);
template Table<float> stage_twiddles<float>(int, int, Unread);
template Table<float> stage_twiddles<float>(int, int, Grouping, Unread);
template void write_run<float>(float*, std::span<const std::complex<float>>, int);
template std::vector<std::complex<float>> read_run<float>(const float*, std::size_t, int);
template std::size_t scratch_bytes<float>(int, bool);
template Table<double> direct_table<double>(int);
template Grouping grouping<double>(int, int);
template Table<double> stage_twiddles<double>(int, int, Unread);
template Table<double> stage_twiddles<double>(int, int, Grouping, Unread);
template void write_run<double>(double*, std::span<const std::complex<double>>, int);
template std::vector<std::complex<double>> read_run<double>(const double*, std::size_t, int);
template std::size_t scratch_bytes<double>(int, bool);

}  // namespace nxr::test::pf
