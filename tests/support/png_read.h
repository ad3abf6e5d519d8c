// Reading back the PNG files the program writes.
#pragma once

#include <string>
#include <vector>

// Reads an 8-bit RGB PNG into RGB bytes, row by row from the top; empty on failure.
std::vector<unsigned char> ReadPng(const std::string& path, int* width, int* height);
