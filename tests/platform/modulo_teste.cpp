// A shared object for the library loader's test.
extern "C" int pdv_somar(int a, int b) { return a + b; }
