// The state dump as JSON: scene, time, class-wide fields, the progress store and optionally one object with
// its components' fields. Numbers are rounded so that the same run always prints the same bytes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"

namespace engine::headless {

// `v` rounded to 6 significant digits, with -0 taken as 0: float noise below that never reaches a dump.
double dump_number(double v);
// The rounded number as shortest text ("0.5", "12", "1e-07"), for messages that quote a value.
std::string format_number(double v);

// One registered field value as JSON: references as the name of the object they point at (null when
// empty), templates by name, rotations as Euler degrees, colours as [r, g, b, a], lists as arrays.
nlohmann::ordered_json field_json(const FieldValue& value);

// {"scene": {"name", "index"}, "time", "frame", "fields": {"Class.field": value, ...} (sorted by name),
//  "store": {key: value, ...} (null without a store)}, and with `object`
// "object": {"name", "active", "position", "rotation", "components": {Type: {field: value}}}.
// Position and rotation are world values; a second component of one type is listed as "Type#2".
nlohmann::ordered_json state_json(Engine& engine, const TypeRegistry& types,
                                  const SceneObject* object = nullptr);

}  // namespace engine::headless
