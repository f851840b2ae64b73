#pragma once
// Compares the pictures of two galleries (see main.cpp's usage). 0 when they are the same within
// the tolerance, 1 otherwise, 2 where this build cannot read pictures.
int ComparePictures(const char* before, const char* after);
