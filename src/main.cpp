#include <cstdio>
int main() { std::puts("torv 0.1.0"); return 0; }
