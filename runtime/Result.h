// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "Api.h"
#include "Strings.h"

namespace cubestrip {

// Why an operation refused: a short English sentence without a final full
// stop, written once where the refusal is found.
class CUBESTRIP_API TFailure {
  public:
    explicit TFailure(TString reason) : _reason(std::move(reason)) {}
    explicit TFailure(std::string_view reason) : _reason(StringFromBytes(reason)) {}
    const TString &Reason() const { return _reason; }

  private:
    TString _reason;
};

// A value or the reason there is none. Internal functions that can refuse
// return this; the public calls with fixed shapes (null, 0, the "last"
// records) unwrap it once at the edge.
template <class T> class [[nodiscard]] TResult {
  public:
    TResult(T value) : _state(std::in_place_index<0>, std::move(value)) {}
    TResult(TFailure failure) : _state(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return _state.index() == 0; }
    T &operator*() { return std::get<0>(_state); }
    const T &operator*() const { return std::get<0>(_state); }
    T *operator->() { return &std::get<0>(_state); }
    const T *operator->() const { return &std::get<0>(_state); }
    // Only on a failed result.
    const TString &Reason() const { return std::get<1>(_state).Reason(); }
    TFailure Failure() const { return std::get<1>(_state); }

  private:
    std::variant<T, TFailure> _state;
};

// Success or the reason for failing, for operations that give nothing back.
template <> class [[nodiscard]] TResult<void> {
  public:
    TResult() = default;
    TResult(TFailure failure) : _failed(true), _failure(std::move(failure)) {}

    explicit operator bool() const { return !_failed; }
    // Only on a failed result.
    const TString &Reason() const { return _failure.Reason(); }
    TFailure Failure() const { return _failure; }

  private:
    bool _failed = false;
    TFailure _failure{TString()};
};

using TStatus = TResult<void>;

} // namespace cubestrip
