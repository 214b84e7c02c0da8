// A program's entry into the framework: runs the application object. The program's main()
// calls it after installing what the framework needs below it.
#pragma once

int AfxMain(int argc, char** argv);
