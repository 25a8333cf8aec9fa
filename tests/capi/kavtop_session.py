"""A kavtop session on a pipe: results are numbered, earlier ones reused,
failures reported without ending the session."""
import subprocess
import sys

kavtop = sys.argv[1]
session = "\n".join([
    'term_mk_uninterp("f", [term_mk_var("x"); term_mk_var("y")])',
    'term_to_string($1)',
    'head([])',
    'num_of_ints(6, 4)',
    'string_of_num($3)',
    'no_such_operation(1)',
    'pair(1, "a")',
    '#quit',
]) + "\n"
out = subprocess.run([kavtop], input=session, capture_output=True, text=True, timeout=60)
expected = [
    '$1 = f(x, y)',
    '$2 = "f(x, y)"',
    'Error: Failure("hd")',
    '$3 = 3/2',
    '$4 = "3/2"',
    'Error: Failure("kavtop: no operation is published as no_such_operation")',
    '$5 = <block 0: 1 "a">',
]
lines = out.stdout.replace("# ", "\n").splitlines()
ok = out.returncode == 0
for e in expected:
    if e not in lines:
        print("missing: " + e)
        ok = False
if not ok:
    print(out.stdout, out.stderr)
print("%d passed, %d failed" % ((1, 0) if ok else (0, 1)))
sys.exit(0 if ok else 1)
