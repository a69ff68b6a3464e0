// A shared object that is not a package: it exports a function but none of the entry points.
extern "C" __attribute__((visibility("default"))) int TestNotPackageValue() { return 1; }
