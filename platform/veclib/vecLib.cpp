#include "platform/veclib/vecLib.h"

#include <atomic>
#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <fftw3.h>

namespace
{

// FFTW's planner and plan destruction are not thread-safe; executing a plan with new arrays is.
// Plans are shared by every set-up of the same size and freed with the last of them.
std::mutex gPlannerLock;

struct SharedPlans {
    fftwf_plan forward = nullptr; // n reals -> n/2 + 1 complex
    fftwf_plan inverse = nullptr; // n/2 + 1 complex -> n reals
    int users = 0;
};
std::map<vDSP_Length, SharedPlans>& PlanTable()
{
    static std::map<vDSP_Length, SharedPlans> table;
    return table;
}

} // namespace

struct OpaqueFFTSetup {
    vDSP_Length log2n = 0;
    vDSP_Length n = 0;
    float* time = nullptr;         // n reals, aligned by fftwf_malloc like the arrays planned with
    fftwf_complex* freq = nullptr; // n/2 + 1 complex bins
    fftwf_plan forward = nullptr;  // borrowed from the plan table
    fftwf_plan inverse = nullptr;
    std::atomic<bool> busy{false}; // set while a transform runs: one thread at a time
};

FFTSetup create_fftsetup(vDSP_Length log2n, FFTRadix radix)
{
    if (radix != FFT_RADIX2 || log2n < 1 || log2n > kFFTMaxLog2n) return nullptr;
    auto* setup = new (std::nothrow) OpaqueFFTSetup;
    if (!setup) return nullptr;
    setup->log2n = log2n;
    setup->n = vDSP_Length(1) << log2n;
    const vDSP_Length n = setup->n;

    std::lock_guard<std::mutex> lock(gPlannerLock);
    setup->time = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    setup->freq = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    if (!setup->time || !setup->freq) {
        fftwf_free(setup->time);
        fftwf_free(setup->freq);
        delete setup;
        return nullptr;
    }
    SharedPlans& plans = PlanTable()[log2n];
    if (!plans.forward || !plans.inverse) {
        // Planning overwrites the arrays, so plan on scratch of the same alignment as the set-up's.
        float* t = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
        auto* f = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
        if (t && f) {
            const int size = int(n);
            if (!plans.forward) plans.forward = fftwf_plan_dft_r2c_1d(size, t, f, FFTW_MEASURE);
            if (!plans.inverse) plans.inverse = fftwf_plan_dft_c2r_1d(size, f, t, FFTW_MEASURE);
        }
        fftwf_free(t);
        fftwf_free(f);
    }
    if (!plans.forward || !plans.inverse) {
        fftwf_free(setup->time);
        fftwf_free(setup->freq);
        delete setup;
        return nullptr;
    }
    ++plans.users;
    setup->forward = plans.forward;
    setup->inverse = plans.inverse;
    return setup;
}

void destroy_fftsetup(FFTSetup setup)
{
    if (!setup) return;
    {
        std::lock_guard<std::mutex> lock(gPlannerLock);
        auto& table = PlanTable();
        auto it = table.find(setup->log2n);
        if (it != table.end() && --it->second.users == 0) {
            fftwf_destroy_plan(it->second.forward);
            fftwf_destroy_plan(it->second.inverse);
            table.erase(it);
        }
        fftwf_free(setup->time);
        fftwf_free(setup->freq);
    }
    delete setup;
}

namespace
{

// Unit-stride moves between interleaved pairs and split arrays, the common case (written plainly for
// the vectoriser; the arrays never overlap). Scaling by 1 is exact.
void Split(const float* __restrict c, float* __restrict re, float* __restrict im, vDSP_Length n, float scale)
{
    for (vDSP_Length k = 0; k < n; ++k) {
        re[k] = scale * c[2 * k];
        im[k] = scale * c[2 * k + 1];
    }
}

void Join(const float* __restrict re, const float* __restrict im, float* __restrict c, vDSP_Length n)
{
    for (vDSP_Length k = 0; k < n; ++k) {
        c[2 * k] = re[k];
        c[2 * k + 1] = im[k];
    }
}

void Scale(const float* __restrict from, float* __restrict to, vDSP_Length n, float scale)
{
    for (vDSP_Length k = 0; k < n; ++k)
        to[k] = scale * from[k];
}

// The transform of split arrays of any stride, through the set-up's time and frequency arrays.
void TransformSplit(FFTSetup setup, float* re, float* im, vDSP_Stride stride, FFTDirection direction)
{
    const vDSP_Length half = setup->n / 2;
    float* t = setup->time;
    fftwf_complex* f = setup->freq;
    if (direction == FFT_FORWARD) {
        if (stride == 1) {
            Join(re, im, t, half);
        } else {
            for (vDSP_Length k = 0; k < half; ++k) {
                t[2 * k] = re[vDSP_Stride(k) * stride];
                t[2 * k + 1] = im[vDSP_Stride(k) * stride];
            }
        }
        fftwf_execute_dft_r2c(setup->forward, t, f);
        re[0] = 2.0f * f[0][0];
        im[0] = 2.0f * f[half][0];
        if (stride == 1) {
            Split(&f[1][0], re + 1, im + 1, half - 1, 2.0f);
        } else {
            for (vDSP_Length k = 1; k < half; ++k) {
                re[vDSP_Stride(k) * stride] = 2.0f * f[k][0];
                im[vDSP_Stride(k) * stride] = 2.0f * f[k][1];
            }
        }
    } else {
        f[0][0] = re[0];
        f[0][1] = 0.0f;
        f[half][0] = im[0];
        f[half][1] = 0.0f;
        if (stride == 1) {
            Join(re + 1, im + 1, &f[1][0], half - 1);
        } else {
            for (vDSP_Length k = 1; k < half; ++k) {
                f[k][0] = re[vDSP_Stride(k) * stride];
                f[k][1] = im[vDSP_Stride(k) * stride];
            }
        }
        fftwf_execute_dft_c2r(setup->inverse, f, t);
        if (stride == 1) {
            Split(t, re, im, half, 1.0f);
        } else {
            for (vDSP_Length k = 0; k < half; ++k) {
                re[vDSP_Stride(k) * stride] = t[2 * k];
                im[vDSP_Stride(k) * stride] = t[2 * k + 1];
            }
        }
    }
}

// The transform of split arrays that interleave (imagp = realp + 1, stride 2): the n floats at x are
// the real signal itself, and the packed spectrum is FFTW's half spectrum with the Nyquist bin's real
// part in the place of the DC bin's (always zero) imaginary part. FFTW reads and writes x directly when
// x is aligned as the plans' arrays were; otherwise x goes through the set-up's time array.
void TransformInterleaved(FFTSetup setup, float* x, FFTDirection direction)
{
    const vDSP_Length n = setup->n;
    const vDSP_Length half = n / 2;
    float* t = setup->time;
    fftwf_complex* f = setup->freq;
    float* bins = &f[0][0];
    const bool direct = fftwf_alignment_of(x) == fftwf_alignment_of(t);
    if (direction == FFT_FORWARD) {
        if (!direct) std::memcpy(t, x, sizeof(float) * n);
        fftwf_execute_dft_r2c(setup->forward, direct ? x : t, f);
        x[0] = 2.0f * f[0][0];
        x[1] = 2.0f * f[half][0];
        Scale(bins + 2, x + 2, n - 2, 2.0f);
    } else {
        f[0][0] = x[0];
        f[0][1] = 0.0f;
        f[half][0] = x[1];
        f[half][1] = 0.0f;
        std::memcpy(bins + 2, x + 2, sizeof(float) * (n - 2));
        fftwf_execute_dft_c2r(setup->inverse, f, direct ? x : t);
        if (!direct) std::memcpy(x, t, sizeof(float) * n);
    }
}

// f (n/2 + 1 bins, FFTW's layout) times the packed spectrum h, every product scaled by s: bins 1 to n/2 - 1
// by the complex pairs of h (which sit at the same float offsets as the bins), DC by h[0] and the
// Nyquist bin by h[1]. Each product is re = ar br - ai bi, im = ar bi + ai br with ar, ai already scaled,
// the operations of the packed multiply. Four bins per step, their real and imaginary parts gathered
// into vectors of their own (DC and Nyquist are set after).
void MultiplyHalfSpectrum(float* __restrict f, const float* __restrict h, vDSP_Length n, float s)
{
    typedef float v4sf __attribute__((vector_size(16)));
    const float dc = f[0], nyquist = f[n];
    const v4sf scale = {s, s, s, s};
    for (vDSP_Length i = 0; i < n; i += 8) {
        v4sf a0, a1, b0, b1;
        __builtin_memcpy(&a0, f + i, sizeof a0);
        __builtin_memcpy(&a1, f + i + 4, sizeof a1);
        __builtin_memcpy(&b0, h + i, sizeof b0);
        __builtin_memcpy(&b1, h + i + 4, sizeof b1);
        const v4sf ar = __builtin_shufflevector(a0, a1, 0, 2, 4, 6) * scale;
        const v4sf ai = __builtin_shufflevector(a0, a1, 1, 3, 5, 7) * scale;
        const v4sf br = __builtin_shufflevector(b0, b1, 0, 2, 4, 6);
        const v4sf bi = __builtin_shufflevector(b0, b1, 1, 3, 5, 7);
        const v4sf re = ar * br - ai * bi;
        const v4sf im = ar * bi + ai * br;
        const v4sf low = __builtin_shufflevector(re, im, 0, 4, 1, 5);
        const v4sf high = __builtin_shufflevector(re, im, 2, 6, 3, 7);
        __builtin_memcpy(f + i, &low, sizeof low);
        __builtin_memcpy(f + i + 4, &high, sizeof high);
    }
    f[0] = (dc * s) * h[0];
    f[1] = 0.0f;
    f[n] = (nyquist * s) * h[1];
    f[n + 1] = 0.0f;
}

} // namespace

void fft_zrop_filter(FFTSetup setup, const float* x, float* y, const float* filter, vDSP_Length log2n,
                     float scale)
{
    const bool valid = setup && x && y && filter && log2n == setup->log2n && setup->n >= 8;
    assert(valid && "fft_zrop_filter: no set-up, no data, or a size the set-up was not made for");
    if (!valid) return;
    const bool wasBusy = setup->busy.exchange(true, std::memory_order_acquire);
    assert(!wasBusy && "fft_zrop_filter: one set-up used by two threads at once");
    (void)wasBusy;

    const vDSP_Length n = setup->n;
    float* t = setup->time;
    fftwf_complex* f = setup->freq;
    const int alignment = fftwf_alignment_of(t);
    const bool directIn = fftwf_alignment_of(const_cast<float*>(x)) == alignment;
    const bool directOut = fftwf_alignment_of(y) == alignment;
    if (!directIn) std::memcpy(t, x, sizeof(float) * n);
    // The forward plan is out of place and made without FFTW_DESTROY_INPUT: it leaves x as it was.
    fftwf_execute_dft_r2c(setup->forward, directIn ? const_cast<float*>(x) : t, f);
    // The packed spectrum is twice FFTW's: the factor 2 joins the scale (both exact powers of two
    // for the scales the system uses).
    MultiplyHalfSpectrum(&f[0][0], filter, n, 2.0f * scale);
    fftwf_execute_dft_c2r(setup->inverse, f, directOut ? y : t);
    if (!directOut) std::memcpy(y, t, sizeof(float) * n);
    setup->busy.store(false, std::memory_order_release);
}

void ctoz(const DSPComplex* C, vDSP_Stride strideC, const DSPSplitComplex* Z, vDSP_Stride strideZ,
          vDSP_Length count)
{
    const float* c = reinterpret_cast<const float*>(C);
    float* re = Z->realp;
    float* im = Z->imagp;
    if (strideC == 2 && strideZ == 1) {
        Split(c, re, im, count, 1.0f);
        return;
    }
    for (vDSP_Length k = 0; k < count; ++k) {
        re[vDSP_Stride(k) * strideZ] = c[vDSP_Stride(k) * strideC];
        im[vDSP_Stride(k) * strideZ] = c[vDSP_Stride(k) * strideC + 1];
    }
}

void ztoc(const DSPSplitComplex* Z, vDSP_Stride strideZ, DSPComplex* C, vDSP_Stride strideC,
          vDSP_Length count)
{
    float* c = reinterpret_cast<float*>(C);
    const float* re = Z->realp;
    const float* im = Z->imagp;
    if (strideC == 2 && strideZ == 1) {
        Join(re, im, c, count);
        return;
    }
    for (vDSP_Length k = 0; k < count; ++k) {
        c[vDSP_Stride(k) * strideC] = re[vDSP_Stride(k) * strideZ];
        c[vDSP_Stride(k) * strideC + 1] = im[vDSP_Stride(k) * strideZ];
    }
}

void fft_zrip(FFTSetup setup, const DSPSplitComplex* data, vDSP_Stride stride, vDSP_Length log2n,
              FFTDirection direction)
{
    const bool valid =
        setup && data && log2n == setup->log2n && (direction == FFT_FORWARD || direction == FFT_INVERSE);
    assert(valid && "fft_zrip: no set-up, or a size or direction the set-up was not made for");
    if (!valid) return;
    const bool wasBusy = setup->busy.exchange(true, std::memory_order_acquire);
    assert(!wasBusy && "fft_zrip: one set-up used by two threads at once");
    (void)wasBusy;

    if (stride == 2 && data->imagp == data->realp + 1)
        TransformInterleaved(setup, data->realp, direction);
    else
        TransformSplit(setup, data->realp, data->imagp, stride, direction);
    setup->busy.store(false, std::memory_order_release);
}
