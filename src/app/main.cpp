#include "app/cli.h"

int main(int argc, char** argv) { return lumo::app::Main(argc, argv); }
