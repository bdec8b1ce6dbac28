// Compiled by the layer tests with HEADER naming one header and only one layer's include
// directory on the path: a header of the same or a lower folder is found, a higher one is not.
#include HEADER
