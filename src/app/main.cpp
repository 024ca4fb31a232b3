#include "app/application.h"

int main(int argc, char** argv) { return kavri::run_application(argc, argv); }
