#pragma once
// The names the document gives the table's columns. dBASE cuts names to ten characters, so
// two columns of one name are common ("POPULATION" and "POPULATIO2" written as "POP" twice by
// an exporter that truncates harder); a reader of the document keeps one of them. Each column
// gets a name of its own: the first of a name keeps it, a later one becomes NAME_2, NAME_3, ...
#include <string>
#include <vector>

class CRecordSet;
class CTextDecoder;

// Every column's name in the document, in column order: decoded to UTF-8, and distinct. A
// column whose decoded name an earlier column has takes the name with the least suffix _K
// (K from 2) that no column's own name and no name given before it is.
std::vector<std::string> DocumentFieldNames(const CRecordSet& records, CTextDecoder& decoder);
