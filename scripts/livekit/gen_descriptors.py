#!/usr/bin/env python3
"""Collect the FFI schema embedded in LiveKit's generated *_pb2.py modules into a
FileDescriptorSet, so protoc can generate C++ without any .proto source.

Uses only the standard library: the modules are parsed (never imported) and the
serialized FileDescriptorProto passed to AddSerializedFile() is lifted out of the
syntax tree. A FileDescriptorSet is `repeated FileDescriptorProto file = 1`, so it
is written by hand as length-delimited field-1 records.

usage: gen_descriptors.py PROTO_DIR OUT.desc [--list OUT.txt]
Writes the set in dependency order and prints (or writes) the .proto names.
"""
import argparse
import ast
import pathlib
import sys


def _varint(buf: bytes, pos: int) -> tuple[int, int]:
    value = shift = 0
    while True:
        if pos >= len(buf):
            raise ValueError("truncated varint")
        b = buf[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        if not b & 0x80:
            return value, pos
        shift += 7


def _encode_varint(n: int) -> bytes:
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def file_name_and_deps(fdp: bytes) -> tuple[str, list[str]]:
    """Read FileDescriptorProto.name (1) and .dependency (3); skip everything else."""
    name, deps, pos = None, [], 0
    while pos < len(fdp):
        key, pos = _varint(fdp, pos)
        field, wire = key >> 3, key & 7
        if wire == 0:
            _, pos = _varint(fdp, pos)
        elif wire == 1:
            pos += 8
        elif wire == 5:
            pos += 4
        elif wire == 2:
            length, pos = _varint(fdp, pos)
            chunk = fdp[pos:pos + length]
            if len(chunk) != length:
                raise ValueError("truncated field")
            pos += length
            if field == 1:
                name = chunk.decode()
            elif field == 3:
                deps.append(chunk.decode())
        else:
            raise ValueError(f"unexpected wire type {wire}")
    if not name:
        raise ValueError("descriptor without a file name")
    return name, deps


def serialized_descriptor(path: pathlib.Path) -> bytes:
    tree = ast.parse(path.read_text(encoding="utf-8"), filename=str(path))
    for node in ast.walk(tree):
        if (isinstance(node, ast.Call)
                and isinstance(node.func, ast.Attribute)
                and node.func.attr == "AddSerializedFile"
                and node.args
                and isinstance(node.args[0], ast.Constant)
                and isinstance(node.args[0].value, bytes)):
            return node.args[0].value
    raise ValueError(f"{path}: no AddSerializedFile(b'...') call")


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("proto_dir", type=pathlib.Path)
    ap.add_argument("out", type=pathlib.Path)
    ap.add_argument("--list", type=pathlib.Path, help="also write the .proto names here")
    args = ap.parse_args()

    files: dict[str, tuple[bytes, list[str]]] = {}
    for py in sorted(args.proto_dir.glob("*_pb2.py")):
        blob = serialized_descriptor(py)
        name, deps = file_name_and_deps(blob)
        files[name] = (blob, deps)
    if not files:
        print(f"no *_pb2.py under {args.proto_dir}", file=sys.stderr)
        return 1

    # Dependencies first: protoc tolerates any order, but a missing import should
    # fail here with a clear message rather than deep inside protoc.
    ordered: list[str] = []
    state: dict[str, int] = {}

    def visit(n: str, chain: tuple[str, ...]) -> None:
        if state.get(n) == 2:
            return
        if state.get(n) == 1:
            raise ValueError("import cycle: " + " -> ".join(chain + (n,)))
        if n not in files:
            raise ValueError(f"{chain[-1]} imports {n}, which no _pb2 module provides")
        state[n] = 1
        for d in files[n][1]:
            visit(d, chain + (n,))
        state[n] = 2
        ordered.append(n)

    for n in sorted(files):
        visit(n, ())

    out = bytearray()
    for n in ordered:
        blob = files[n][0]
        out += b"\x0a" + _encode_varint(len(blob)) + blob
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_bytes(bytes(out))

    listing = "\n".join(ordered) + "\n"
    if args.list:
        args.list.write_text(listing)
    else:
        sys.stdout.write(listing)
    return 0


if __name__ == "__main__":
    sys.exit(main())
