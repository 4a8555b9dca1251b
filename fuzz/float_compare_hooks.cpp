// g++ also instruments floating-point comparisons; libFuzzer has no hooks for
// them, and they carry no useful feedback, so they do nothing.
extern "C" {
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
}
