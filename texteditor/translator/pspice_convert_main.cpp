/*
 * Hands the arguments after the program name to RunPspiceConvert and returns its exit code.
 */
#include "texteditor/translator/pspice_convert.h"

#include <iostream>

int main(int argc, char** argv)
{
    return texteditor::RunPspiceConvert(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
