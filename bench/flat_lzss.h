#pragma once
// The baseline of the expander's file-to-file figure: a plain flat LZSS loop over file descriptors, with the
// expander's block sizes (reads of up to 64 KiB, writes whenever less than a group's room is left of 64 KiB),
// without any check the format does not need to stay in bounds. Built with the codec's optimisation.

// Expands the SZDD file on in to out: the bytes written, or -1.
long long FlatExpandFile(int in, int out);
