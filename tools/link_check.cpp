// An empty program: the layer linked whole beside it must resolve every
// symbol from itself and the layers below (see the top CMakeLists.txt).
int main() { return 0; }
