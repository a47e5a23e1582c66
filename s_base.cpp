#include "/tmp/pfd6/base/dft/primefactor/pf_scheduled_64fc.cpp"
