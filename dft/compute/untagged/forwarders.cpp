// Forwarders of the compute entry points: the way to the drivers when more
// than one thread shares a transform. They check the data pointers the
// drivers cannot do without, then leave the choice of build to the untagged
// dispatch stubs.
#include "dft/compute/forwarders.h"

#include "nxr_dfti.h"

extern "C" {

// Each function here runs the same short path: test the data pointers, follow the handle to its
// descriptor, read the transform count from it, and make one call whose status goes back to the
// caller unchanged. No state is kept between calls, and direction, element type and placement are
// expressed only by which stub is called. Three shapes of argument list exist: one data pointer,
// separate input and output, and two views of one array, which differ in what is tested for null.
int nxr_dft_compute_forward_z_par(dfti_descriptor **handle, void *data, void *scratch) {
  // The test comes before the handle is read, so a call with null data returns this status without
  // touching the descriptor.
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  // Both levels of the handle must be valid here: neither the handle nor the descriptor pointer it
  // holds is tested, and the next statement reads through the descriptor.
  dfti_descriptor *d = *handle;
  // One call covers the whole batch: with number_of_transforms equal to 8 the stub receives 8, and
  // nothing loops here. The count is read afresh on every call and converted to long, which has 32
  // bits on 64-bit Windows and 64 on 64-bit Linux. A null scratch is not rejected but passed on as
  // it is.
  return nxr_dft_xzforward(d, data, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_c_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xcforward(d, data, long(d->number_of_transforms), scratch);
}

// The data travels as void pointers, so the compiler cannot notice a stub of the wrong element
// type. The letter in this name and the one in the stub's name have to be kept in step by hand.
int nxr_dft_compute_forward_d_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xdforward(d, data, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_s_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xsforward(d, data, long(d->number_of_transforms), scratch);
}

// The backward forms make the same test and pass the same arguments as the forward ones. No
// direction flag is passed, so the stub's name alone selects the direction.
int nxr_dft_compute_backward_z_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xzbackward(d, data, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_c_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xcbackward(d, data, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_d_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xdbackward(d, data, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_s_par(dfti_descriptor **handle, void *data, void *scratch) {
  if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xsbackward(d, data, long(d->number_of_transforms), scratch);
}

// C linkage rules out overloading, so the form with a separate output needs a name of its own.
int nxr_dft_compute_forward_z_out_par(dfti_descriptor **handle, void *in, void *out,
                                      void *scratch) {
  // Either pointer being null ends the call, since input and output are separate arguments here.
  // The two are not compared with each other, so equal or overlapping arrays go through to the
  // stub.
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  // The output takes the third place and moves the count to the fourth. Input and output are both
  // untyped, so exchanging them would still compile.
  return nxr_dft_xzforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_c_out_par(dfti_descriptor **handle, void *in, void *out,
                                      void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xcforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_d_out_par(dfti_descriptor **handle, void *in, void *out,
                                      void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xdforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_s_out_par(dfti_descriptor **handle, void *in, void *out,
                                      void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xsforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

// The two-letter forms differ from the one-letter ones only in the stub they reach; tests and
// argument order are the same.
int nxr_dft_compute_forward_dz_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xdzforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_sc_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xscforward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_z_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xzbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_c_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xcbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_d_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xdbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_s_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xsbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

// The letters are in the opposite order to the forward counterpart, dz there and zd here, and the
// stub's name follows suit.
int nxr_dft_compute_backward_zd_out_par(dfti_descriptor **handle, void *in, void *out,
                                        void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xzdbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_cs_out_par(dfti_descriptor **handle, void *in, void *out,
                                        void *scratch) {
  if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xcsbackward_out(d, in, out, long(d->number_of_transforms), scratch);
}

// Conjugate-even storage in place: the two views lie in one array, each
// moved by its own offset, and the drivers take both.

int nxr_dft_compute_forward_dz_par(dfti_descriptor **handle, void *in, void *out, void *scratch) {
  // Only the first view is tested. A null second view is not turned away here and reaches the
  // driver, unlike in the forms with a separate output.
  if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  // Both views are passed exactly as received; no offset is added at this level, so the caller
  // must have applied the offsets already.
  return nxr_dft_xdzforward(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_forward_sc_par(dfti_descriptor **handle, void *in, void *out, void *scratch) {
  if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xscforward(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_zd_par(dfti_descriptor **handle, void *in, void *out, void *scratch) {
  if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  return nxr_dft_xzdbackward(d, in, out, long(d->number_of_transforms), scratch);
}

int nxr_dft_compute_backward_cs_par(dfti_descriptor **handle, void *in, void *out, void *scratch) {
  if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor *d = *handle;
  // The order stays input view, output view, count, scratch, as in the forward calls: the first
  // view is the one read from, whichever way the transform runs.
  return nxr_dft_xcsbackward(d, in, out, long(d->number_of_transforms), scratch);
}

}  // extern "C"
