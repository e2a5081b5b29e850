#pragma once
// The baseline of the expander's file-to-file figure: a plain flat LZSS loop over file descriptors, with the
// expander's block sizes (reads of up to 64 KiB, writes whenever less than a group's room is left of 64 KiB)
// and its one fixed-size copy for a reference that does not overlap what it writes, but read and write(2)
// called directly, no layer between. Built with the codec's optimisation.

// Expands the SZDD file on in to out: the bytes written, or -1.
long long FlatExpandFile(int in, int out);
