"""The command line that the session oracles share: kav's path, a seed and
a number of sessions."""
import argparse
import random


def main(run_one):
    """Runs the sessions through run_one(kav, rnd, index, tally), which
    tells whether z3 agrees with every reply of one session and counts the
    replies in tally; prints the agreement and returns the exit status."""
    ap = argparse.ArgumentParser()
    ap.add_argument("kav")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=40)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    tally = {}
    failed = sum(not run_one(args.kav, rnd, i, tally) for i in range(args.count))
    print(f"{args.count - failed} of {args.count} scripts agree with z3 in both proof modes; "
          f"replies: {dict(sorted(tally.items()))}")
    return 1 if failed else 0
