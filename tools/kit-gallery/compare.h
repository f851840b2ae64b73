#pragma once
// Compares the pictures of two galleries (see main.cpp's usage). 0 when they are the same within
// the tolerance, 1 otherwise, 2 where this build cannot read pictures. `acrossEngines`: the two
// were drawn by different engines (Linux and Windows), and are compared by 8 x 8 squares.
int ComparePictures(const char* before, const char* after, bool acrossEngines);
