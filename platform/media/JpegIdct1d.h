#pragma once
// The one-dimensional AAN inverse DCT over eight inputs, shared by the SSE
// and AVX2 transforms. Private to platform/media; everything here has
// internal linkage so that translation units built for different
// instruction sets never share a copy.

namespace imagekit {
namespace {

template <typename V>
inline void Idct1d(V in0, V in1, V in2, V in3, V in4, V in5, V in6, V in7, V out[8]) {
  const V t10 = in0 + in4;
  const V t11 = in0 - in4;
  const V t13 = in2 + in6;
  const V t12 = (in2 - in6) * V(1.414213562f) - t13;
  const V e0 = t10 + t13;
  const V e3 = t10 - t13;
  const V e1 = t11 + t12;
  const V e2 = t11 - t12;

  const V z13 = in5 + in3;
  const V z10 = in5 - in3;
  const V z11 = in1 + in7;
  const V z12 = in1 - in7;
  const V o7 = z11 + z13;
  const V o11 = (z11 - z13) * V(1.414213562f);
  const V z5 = (z10 + z12) * V(1.847759065f);
  const V o10 = z12 * V(1.082392200f) - z5;
  const V o12 = z10 * V(-2.613125930f) + z5;
  const V o6 = o12 - o7;
  const V o5 = o11 - o6;
  const V o4 = o10 + o5;

  out[0] = e0 + o7;
  out[7] = e0 - o7;
  out[1] = e1 + o6;
  out[6] = e1 - o6;
  out[2] = e2 + o5;
  out[5] = e2 - o5;
  out[4] = e3 + o4;
  out[3] = e3 - o4;
}

}  // namespace
}  // namespace imagekit
