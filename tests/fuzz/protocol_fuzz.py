#!/usr/bin/env python3
"""Bounded fuzz run of both protocols against an engine build (best the sanitizer build):
random sessions of UCI and xboard commands with extreme and malformed arguments, random and mangled
FENs, legal and garbage moves, and garbage book files next to a copy of the program. Every move the
engine answers in a known position is checked against Debian's stockfish ("go perft 1").

    protocol_fuzz.py ENGINE SECONDS [SEED]

Prints one line per finding (sanitizer report, crash, hang, illegal move, answer after quit) with
the session that produced it, and exits with status 1 when there was any."""
import os, queue, random, shutil, subprocess, sys, tempfile, threading, time

ENGINE, SECONDS = sys.argv[1], float(sys.argv[2])
SEED = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
rng = random.Random(SEED)
EXTREME = ["0", "-1", "1", "2", "7", "99", "100", "2147483647", "2147483648", "4294967295", "4294967296",
           "9223372036854775807", "18446744073709551615", "-9223372036854775808", "abc", "", "0x10", "010", "1e3"]
FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/P7/8/8/8/8/7p/K6k w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",          # stalemate
    "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",        # mate
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "8/8/8/8/8/8/8/K6k w - - 0 1",
]
GARBAGE = ["", " ", "zz", "\t", "e9e4", "a1a1", "0000", "@@@", "K", "8/8/8", "e2e4 e7e5", "é", "x" * 300,
           "position", "go", "new", "-", "1/2-1/2", "O-O-O-O", "Qxx", "?" * 5]


def mangle(text):
    kinds = rng.randrange(5)
    if kinds == 0 and text: return text[:rng.randrange(len(text))]
    if kinds == 1 and text:
        i = rng.randrange(len(text)); return text[:i] + rng.choice("pnbrqkPNBRQK12345678/ -wbx0") + text[i + 1:]
    if kinds == 2: return text + " " + rng.choice(EXTREME)
    if kinds == 3: return text.replace(" ", "  ")
    return rng.choice(GARBAGE)


def value():
    return rng.choice(EXTREME) if rng.random() < 0.6 else str(rng.randrange(-5, 3000))


class oracle:
    """Legal moves of a position by stockfish's perft."""
    def __init__(self):
        self.p = subprocess.Popen(["/usr/games/stockfish"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.chess960 = None

    def moves(self, fen, moves=(), chess960=False):
        if chess960 != self.chess960:
            self.p.stdin.write(f"setoption name UCI_Chess960 value {'true' if chess960 else 'false'}\n")
            self.chess960 = chess960
        self.p.stdin.write(f"position fen {fen} moves {' '.join(moves)}\ngo perft 1\n")
        self.p.stdin.flush()
        result = []
        for line in self.p.stdout:
            if line.startswith("Nodes searched"): return result
            if ": " in line: result.append(line.split(":")[0].strip())


class engine:
    def __init__(self, args, cwd):
        self.p = subprocess.Popen(args, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, bufsize=1, errors="replace")
        self.out, self.err = queue.Queue(), []
        threading.Thread(target=self._read_out, daemon=True).start()
        threading.Thread(target=lambda: self.err.extend(self.p.stderr), daemon=True).start()
        self.sent = []

    def _read_out(self):
        for line in self.p.stdout: self.out.put(line.rstrip("\n"))
        self.out.put(None)

    def send(self, line):
        self.sent.append(line)
        try:
            self.p.stdin.write(line + "\n"); self.p.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def lines(self, wait):
        """Output lines until wait seconds pass without one."""
        got = []
        while True:
            try: line = self.out.get(timeout=wait)
            except queue.Empty: return got
            if line is None: return got + [None]
            got.append(line)

    def wait_for_fen(self, wait):
        end = time.time() + wait
        while time.time() < end:
            try: line = self.out.get(timeout=max(0.01, end - time.time()))
            except queue.Empty: break
            if line is None: return None
            fields = line.split(" ")
            if len(fields) == 4 and fields[0].count("/") >= 1 and fields[1] in ("w", "b"): return line
        return None

    def wait_for(self, prefixes, wait):
        end = time.time() + wait
        while time.time() < end:
            try: line = self.out.get(timeout=max(0.01, end - time.time()))
            except queue.Empty: break
            if line is None: return None
            if line.startswith(prefixes): return line
        return None


findings = []


def report(kind, e, detail=""):
    findings.append(kind)
    print(f"FINDING {kind}: {detail}\n  args: {e.p.args}\n  session: {e.sent[-60:]}", flush=True)
    for line in e.err:
        if "runtime error" in line or "Sanitizer" in line or "#0" in line or "#1" in line: print("   ", line.rstrip())


def finish(e):
    e.send("quit")
    after = e.lines(0.5)
    try: status = e.p.wait(20)
    except subprocess.TimeoutExpired:
        e.p.kill(); status = "hang"
    time.sleep(0.1)
    text = "".join(e.err)
    if "runtime error" in text or "Sanitizer" in text: report("sanitizer", e)
    elif status == "hang": report("hang after quit", e)
    elif status not in (0, 1): report("exit status", e, str(status))
    answers = [l for l in after if l and (l.startswith("move ") or l.startswith("bestmove"))]
    if answers: report("answer after quit", e, str(answers))


def check_move(e, known, text, chess960):
    if known is None: return
    fen, moves = known
    legal = sf.moves(fen, moves, chess960)
    if text in ("O-O", "O-O-O") and chess960:
        if not any(len(m) == 4 and m[1] == m[3] and m[1] in "18" for m in legal): report("illegal move", e, text)
        return
    if text not in legal: report("illegal move", e, f"{text} in {fen} moves {moves}; legal {legal}")


def check_uci_move(e, candidates, text, chess960):
    if None in candidates: return
    for fen, moves in candidates:
        if text in sf.moves(fen, moves, chess960): return
    report("illegal move", e, f"{text} in none of {candidates}")


def uci_session(e, chess960_start):
    chess960 = chess960_start
    e.send("uci")
    if not e.wait_for(("uciok",), 60): return report("no uciok", e)
    known = (FENS[0], [])
    go_positions = [None, None]  # of the last two "go" commands
    for _ in range(rng.randrange(3, 25)):
        r = rng.random()
        if r < 0.2:
            fen = rng.choice(FENS if chess960 else [f for f in FENS if "HFhf" not in f])
            moves = []
            if rng.random() < 0.7:
                for _ in range(rng.randrange(0, 8)):
                    legal = sf.moves(fen, moves, chess960)
                    if not legal: break
                    moves.append(rng.choice(legal))
            bad = rng.random() < 0.3
            if bad:
                cmd = "position " + mangle(f"fen {fen} moves {' '.join(moves)}")
                known = None
            else:
                # The book answers only games that began with "startpos".
                head = "position startpos" if fen == FENS[0] and rng.random() < 0.6 else f"position fen {fen}"
                cmd = head + (f" moves {' '.join(moves)}" if moves else "")
                known = (fen, moves)
            e.send(cmd)
        elif r < 0.5:
            params = []
            for _ in range(rng.randrange(0, 5)):
                key = rng.choice(["wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "ponder",
                                  "infinite", "searchmoves", "nodes", "mate", "xyz"])
                params.append(key)
                if key in ("wtime", "btime", "winc", "binc", "movestogo", "movetime"):
                    params.append(value() if rng.random() < 0.3 else str(rng.randrange(0, 300)))
                elif key == "depth":
                    params.append(value() if rng.random() < 0.3 else str(rng.randrange(1, 5)))
                elif key == "searchmoves" and known:
                    legal = sf.moves(*known, chess960)
                    params += rng.sample(legal, min(len(legal), rng.randrange(0, 3))) + [rng.choice(GARBAGE)]
            if not any(p in ("depth", "movetime") for p in params): params += ["depth", str(rng.randrange(1, 4))]
            if rng.random() < 0.3: params += ["wtime", "2000", "btime", "2000"]  # a finite clock lets the book answer
            e.send("go " + " ".join(params))
            go_positions = [go_positions[1], known]
        elif r < 0.6:
            e.send("stop")
        elif r < 0.65:
            # Searches the current position with the limits of the last "go".
            e.send("ponderhit")
            go_positions = [go_positions[1], known]
        elif r < 0.8:
            name = rng.choice(["Hash", "Threads", "MultiPV", "OwnBook", "Ponder", "UCI_Chess960", "Clear Hash", "Foo"])
            v = rng.choice(["true", "false", "yes", "0"]) if name in ("OwnBook", "Ponder", "UCI_Chess960") and rng.random() < 0.7 else value()
            if name == "Hash" and rng.random() < 0.8: v = str(rng.randrange(1, 64))
            if name == "Threads" and rng.random() < 0.7: v = str(rng.randrange(1, 4))
            e.send(f"setoption name {name} value {v}" if rng.random() < 0.9 else "setoption " + mangle(f"name {name} value {v}"))
            if name == "UCI_Chess960" and v in ("true", "false", "yes", "0"):
                chess960 = v in ("true", "yes")
                known = None  # the position was read under the other rules
        elif r < 0.85:
            e.send("ucinewgame"); known = (FENS[0], [])
        elif r < 0.9:
            e.send("isready")
            if not e.wait_for(("readyok",), 60): return report("no readyok", e)
        else:
            e.send(mangle(rng.choice(["go depth 1", "position startpos", "uci", "stop"])))
            known = None
            go_positions = [None, None]
        time.sleep(rng.choice([0.0, 0.02, 0.2]))
        # Up to the barrier, a bestmove answers one of the last two "go" commands.
        e.send("isready")
        while True:
            line = e.wait_for(("bestmove", "readyok"), 60)
            if line is None: return report("no readyok", e)
            if line == "readyok": break
            words = line.split()
            if len(words) < 2: report("bad bestmove", e, line)
            elif words[1] != "0000": check_uci_move(e, go_positions, words[1], chess960)
    e.send("stop")
    for line in e.lines(1.0):
        if line and line.startswith("bestmove") and line.split()[1] != "0000":
            check_uci_move(e, go_positions, line.split()[1], chess960)
    finish(e)


def xboard_session(e):
    chess960 = False
    e.send("xboard"); e.send("protover 2")
    if not e.wait_for(("feature done=1",), 60): return report("no features", e)
    e.send("new"); e.send("force"); e.send("sd " + str(rng.randrange(1, 4)))
    for _ in range(rng.randrange(3, 25)):
        r = rng.random()
        if r < 0.25:
            cmd = rng.choice(["level @ @ @", "level @ @:@ @", "time @", "otim @", "st @", "sd @", "memory @",
                              "cores @", "option MultiPV=@", "level 40 5 0", "st 1", "sd 2", "time 6000"])
            while "@" in cmd:
                v = value()
                if cmd.startswith("memory") and rng.random() < 0.8: v = str(rng.randrange(1, 64))
                cmd = cmd.replace("@", v, 1)
            e.send(cmd)
        elif r < 0.35:
            fen = rng.choice(FENS)
            e.send("setboard " + (mangle(fen) if rng.random() < 0.4 else fen))
        elif r < 0.5:
            e.send("fen")
            fen = e.wait_for_fen(30)
            if fen is None: return report("no fen", e)
            legal = sf.moves(fen, [], chess960) if "/" in fen else []
            move = rng.choice(legal) if legal and rng.random() < 0.8 else rng.choice(GARBAGE + ["e2e4", "e7e8q", "O-O"])
            if chess960 and len(move) == 4 and move[1] == move[3] and move[1] in "18": move = rng.choice(["O-O", "O-O-O"])
            e.send(rng.choice(["usermove ", ""]) + move)
        elif r < 0.6:
            e.send(rng.choice(["undo", "remove", "new", "force", "white", "black", "post", "nopost", "hard", "easy",
                               "hint", ".", "random", "computer", "result 1-0", "moves", "moves long", "board",
                               "hash", "eval", "exit", "analyze", "exclude all", "include all", "see e2e4",
                               "variant normal", "variant frc", "variant xyz", "?", "accepted", "rejected"]))
            if e.sent[-1] == "variant frc": chess960 = True
            if e.sent[-1] == "variant normal": chess960 = False
        elif r < 0.65:
            e.send("edit")
            for _ in range(rng.randrange(0, 8)):
                e.send(rng.choice(["#", "c", "Ke1", "Ke8", "Pe2", "pa7", "Qd4", "Xe1", "Kz9", "junk", "Rh1", "Ra8"]))
            e.send(".")
            # Leaves edit mode for sure: a valid position, in case the edited one was refused.
            for line in ["#", "Ke1", "c", "Ke8", ".", "force"]: e.send(line)
        elif r < 0.75:
            e.send(rng.choice(["exclude ", "include "]) + rng.choice(["e2e4", "d2d4", "g1f3", "all", "zz"]))
        else:
            # The engine's move in the position it reports.
            e.send("force"); e.send("fen")
            fen = e.wait_for_fen(30)
            if fen is None: return report("no fen", e)
            e.lines(0.0)
            e.send("go")
            answer = e.wait_for(("move ", "1-0", "0-1", "1/2-1/2", "Error"), rng.choice([0.05, 0.5, 3.0]))
            if answer is None:
                e.send("?")
                answer = e.wait_for(("move ", "1-0", "0-1", "1/2-1/2", "Error"), 120)
            if answer is None: return report("no move", e, fen)
            if answer.startswith("move ") and "/" in fen: check_move(e, (fen, []), answer[5:], chess960)
            e.send("force")
        for line in e.lines(0.01):
            if line is None: return report("engine ended", e)
    finish(e)


def position_keys():
    """Zobrist keys of the start position and of the positions after each first move, as the engine tells them."""
    first = ["a3", "a4", "b3", "b4", "c3", "c4", "d3", "d4", "e3", "e4", "f3", "f4", "g3", "g4", "h3", "h4",
             "Na3", "Nc3", "Nf3", "Nh3"]
    lines = ["force", "hash"] + [x for m in first for x in (m, "hash", "undo")] + ["quit"]
    out = subprocess.run([ENGINE, "--nobook", "xboard"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, timeout=120).stdout.split("\n")
    return [int(l) for l in out if l.strip().isdigit()]


KEYS = position_keys()


def well_formed_book():
    """A book that passes the header checks, with entries for the first positions and random slots."""
    slots = rng.choice([1, 2, 3, 7, 255])
    header_size = rng.choice([5, 16, 300])
    keys = sorted(set(rng.sample(KEYS, rng.randrange(1, len(KEYS) + 1)) + [rng.getrandbits(64) for _ in range(rng.randrange(5))]))
    data = bytearray(header_size.to_bytes(2, "little") + (1).to_bytes(2, "little") + bytes([slots]))
    data += bytes(rng.randrange(256) for _ in range(header_size - 5))
    for key in keys:
        data += key.to_bytes(8, "little")
        for _ in range(slots):
            data += bytes([rng.choice([0, 1, 2, 19, 20, 21, 40, 255])]) + rng.randrange(-32768, 32768).to_bytes(2, "little", signed=True)
    return bytes(data)


def book_dir():
    """A copy of the program with a garbage or truncated book file next to it."""
    d = tempfile.mkdtemp(prefix="qmfuzz")
    exe = os.path.join(d, "quillmore")
    shutil.copy(ENGINE, exe)
    kind = rng.randrange(6)
    header = bytearray([rng.choice([0, 4, 5, 6, 16, 255]), rng.choice([0, 1, 255]), rng.choice([0, 1, 2]), 0,
                        rng.choice([0, 1, 3, 255])])
    body = bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 7, 11, 17, 100, 1700])))
    data = [bytes(rng.randrange(256) for _ in range(rng.randrange(0, 64))), bytes(header) + body,
            bytes(header[:rng.randrange(5)]), bytes(header) + body[: len(body) // 2], None, None][kind]
    if data is None:
        data = well_formed_book()
        if rng.random() < 0.3: data = data[: rng.randrange(len(data))]  # truncated
    with open(os.path.join(d, "quillmore.book"), "wb") as f: f.write(data)
    return d, exe


sf = oracle()
end = time.time() + SECONDS
sessions = 0
while time.time() < end:
    d, exe = book_dir()
    args = [exe, "--threads", str(rng.randrange(1, 4)), "--memory", str(rng.randrange(1, 32))]
    if rng.random() < 0.3: args.append("--ponder")
    if rng.random() < 0.5: args.append("--nobook")
    e = engine(args + [rng.choice(["uci", "xboard"])], d)
    try:
        if e.p.args[-1] == "uci":
            uci_session(e, False)
        else:
            xboard_session(e)
    finally:
        if e.p.poll() is None:
            e.p.kill()
        shutil.rmtree(d, ignore_errors=True)
    sessions += 1
print(f"seed {SEED}: {sessions} sessions, {len(findings)} findings", flush=True)
sys.exit(1 if findings else 0)
