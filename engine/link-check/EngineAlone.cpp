// Linked with every object of the engine library and nothing of the interface: it exists so that
// the build fails when an engine file calls into the interface. It is never run.
int main() { return 0; }
