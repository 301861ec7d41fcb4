#pragma once
#include <string>
#include <utility>
#include <vector>

// The texts an area tool hands over: the corners' longitudes and latitudes as "," lists with six
// decimals. Each list holds at most `limit` characters; when the corners do not fit, both lists
// end after the same last corner that fits whole in both, so that no list ends inside a number
// and the two always pair up.
void BuildCornerLists(const std::vector<std::pair<double, double>>& corners, std::wstring& longitudes,
                      std::wstring& latitudes, size_t limit = 255);
