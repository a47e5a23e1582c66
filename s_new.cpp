#include "/work/wt/pfd6/dft/primefactor/pf_scheduled_64fc.cpp"
