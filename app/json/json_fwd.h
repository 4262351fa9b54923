#pragma once

// The JSON value types by name only, for headers that pass them around without looking inside.
// Code that builds, reads or writes values includes "json/json.h".

namespace boost::json {
class value;
class object;
class array;
class string;
}  // namespace boost::json

namespace brumora::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

}  // namespace brumora::json
