// Private maths of the image processing unit (the lens projection and the image comparison use
// them). Not for use outside imaging/core.
#pragma once

namespace Pximageproc::Internal {

// The angle of the point (X, Y).
long double ArcTan2(long double X, long double Y);
// Through the two-argument arc tangent, as the processor computes them.
long double ArcCos(long double X);
long double ArcSin(long double X);
long double Tan(long double X);
// log2(X) x log10(2).
long double Log10(long double X);

} // namespace Pximageproc::Internal
