#!/usr/bin/env python3
"""A study run as a Slurm job array on a one-node cluster that this test starts itself: munged, slurmctld and
slurmd with their own key, configuration, ports (free ones, chosen now) and folders in a scratch folder, all
stopped and removed at the end. Three array tasks each run one shard (--shard $SLURM_ARRAY_TASK_ID/3); the
merged database must equal the one made on this machine in one go.

Exits 77 (skipped) only when the cluster cannot be started here, saying why.

    study_slurm_test.py ROCKSIM_STUDY EXAMPLES_DIR
"""
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The tables whose content the study alone fixes: every table but study (the command line, the times) and
# timings, as the database itself lists them, so that a new table is compared without a word here.
from study_test import content_tables


def free_ports(n):
    """n TCP ports free on this machine now (the sockets are closed again before the daemons bind them)."""
    socks = []
    for _ in range(n):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    return ports


def content(db):
    con = sqlite3.connect(db)
    try:
        def key(t):
            pk = sorted((r[5], r[1]) for r in con.execute(f"PRAGMA table_info({t})") if r[5] > 0)
            return ", ".join(name for _, name in pk)
        return {t: con.execute(f"SELECT * FROM {t} ORDER BY {key(t) or 'rowid'}").fetchall() for t in content_tables(db)}
    finally:
        con.close()


class Cluster:
    """munged, slurmctld and slurmd for one node, everything under `root`."""

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.munged_pid = None
        self.env = dict(os.environ, SLURM_CONF=os.path.join(root, "slurm.conf"))

    def log(self, name):
        try:
            with open(os.path.join(self.root, name), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return "(no log)"

    def start(self):
        """None when the cluster is up, else the reason it could not start."""
        for tool in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo"):
            if not shutil.which(tool):
                return f"{tool} is not installed (scripts/install-deps installs slurm-wlm and munge)"
        r = self.root
        key = os.path.join(r, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o600)
        self.socket = os.path.join(r, "munge.sock")
        args = ["munged", "--key-file", key, "--socket", self.socket, "--log-file", os.path.join(r, "munged.log"),
                "--pid-file", os.path.join(r, "munged.pid"), "--seed-file", os.path.join(r, "munged.seed")]
        if os.geteuid() == 0:
            args.insert(1, "--force")  # munged refuses root without it
        p = subprocess.run(args, capture_output=True, text=True)
        if p.returncode != 0:
            return "munged did not start: " + (p.stderr.strip() or self.log("munged.log"))
        with open(os.path.join(r, "munged.pid")) as f:
            self.munged_pid = int(f.read().strip())

        host = socket.gethostname().split(".")[0]
        ctld_port, d_port = free_ports(2)
        user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        for d in ("state", "spool"):
            os.makedirs(os.path.join(r, d))
        conf = f"""ClusterName=rocksimtest{os.getpid()}
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld_port}
SlurmdPort={d_port}
SlurmUser={user}
SlurmdUser={user}
AuthType=auth/munge
AuthInfo=socket={self.socket}
CredType=cred/munge
StateSaveLocation={r}/state
SlurmdSpoolDir={r}/spool
SlurmctldPidFile={r}/slurmctld.pid
SlurmdPidFile={r}/slurmd.pid
SlurmctldLogFile={r}/slurmctld.log
SlurmdLogFile={r}/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
NodeName={host} NodeAddr=127.0.0.1 CPUs={min(os.cpu_count() or 1, 4)} State=UNKNOWN
PartitionName=study Nodes={host} Default=YES MaxTime=INFINITE State=UP
"""
        with open(self.env["SLURM_CONF"], "w") as f:
            f.write(conf)
        for daemon in ("slurmctld", "slurmd"):
            out = open(os.path.join(r, daemon + ".out"), "w")
            self.procs.append(subprocess.Popen([daemon, "-D", "-f", self.env["SLURM_CONF"]], env=self.env,
                                               stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
            out.close()
        # Up when the node is idle; the daemons take their own time, so wait on the state, with a generous limit.
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            for p, daemon in zip(self.procs, ("slurmctld", "slurmd")):
                if p.poll() is not None:
                    return f"{daemon} ended at start ({p.returncode}): " + self.log(daemon + ".out") + self.log(daemon + ".log")
            s = subprocess.run(["sinfo", "-h", "-o", "%T"], env=self.env, capture_output=True, text=True)
            if s.returncode == 0 and s.stdout.strip() == "idle":
                return None
            time.sleep(0.2)
        return "the node never became idle: " + self.log("slurmctld.log") + self.log("slurmd.log")

    def stop(self):
        subprocess.run(["scancel", "--full", "-u", str(os.getuid())], env=self.env, capture_output=True)
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.munged_pid:
            try:
                os.kill(self.munged_pid, 15)
            except ProcessLookupError:
                pass
            for _ in range(300):
                try:
                    os.kill(self.munged_pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.1)


def main():
    study, examples = (os.path.abspath(a) for a in sys.argv[1:3])
    root = tempfile.mkdtemp(prefix="study-slurm-")
    os.chmod(root, 0o755)  # the daemons run as this user; slurmstepd reads the spool folder
    cluster = Cluster(root)
    try:
        why = cluster.start()
        if why:
            print(f"SKIP: no one-node Slurm cluster here: {why}")
            return SKIP
        work = os.path.join(root, "work")
        os.makedirs(work)
        for name in ("THREE.DAT", "DITCH.DAT"):
            shutil.copy(os.path.join(examples, name), work)
        with open(os.path.join(work, "study.toml"), "w") as f:
            f.write('slopes = ["*.DAT"]\nrocks = 40\nruns = 4\ncollector_spacing = 10\ntrajectories = 2\n'
                    '[[rock]]\nshape = "sphere"\ndiameter = [1, 2]\n[[rock]]\nshape = "disk"\ndiameter = 3\n'
                    'thickness = 1\n')
        script = os.path.join(work, "shard.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    f'exec "{study}" run study.toml --db "shard-$SLURM_ARRAY_TASK_ID.sqlite" '
                    '--shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --jobs 1\n')
        os.chmod(script, 0o755)
        p = subprocess.run(["sbatch", "--wait", "--array=1-3", "--chdir", work, "--output", os.path.join(work, "task-%a.log"),
                            "--time", "30", script], env=cluster.env, capture_output=True, text=True, timeout=900)
        logs = "".join(open(os.path.join(work, f"task-{k}.log")).read() for k in (1, 2, 3)
                       if os.path.exists(os.path.join(work, f"task-{k}.log")))
        if p.returncode != 0:
            print(f"FAIL: the job array ended with {p.returncode}: {p.stdout}{p.stderr}\n{logs}")
            return 1
        shards = [os.path.join(work, f"shard-{k}.sqlite") for k in (1, 2, 3)]
        merged = os.path.join(work, "merged.sqlite")
        m = subprocess.run([study, "merge", merged] + shards, capture_output=True, text=True, timeout=300)
        if m.returncode != 0:
            print(f"FAIL: merge: {m.stderr}")
            return 1
        local = os.path.join(work, "local.sqlite")
        l = subprocess.run([study, "run", os.path.join(work, "study.toml"), "--db", local, "--quiet"], capture_output=True,
                           text=True, timeout=900)
        if l.returncode != 0:
            print(f"FAIL: the one-machine run: {l.stderr}")
            return 1
        a, b = content(merged), content(local)
        failed = [t for t in sorted(set(a) | set(b)) if a.get(t) != b.get(t)]
        for t in failed:
            print(f"FAIL: table {t} differs between the merged job array and the one-machine database")
        if len(a["runs"]) != 6 * 4 or not a["passes"]:
            print(f"FAIL: the merged database is short: {len(a['runs'])} runs")
            failed.append("runs")
        sizes = [len(content(s)["runs"]) for s in shards]
        if sizes != [8, 8, 8]:
            print(f"FAIL: runs per shard {sizes}, not 8 each")
            failed.append("shards")
        if not failed:
            print(f"ok: 3 array tasks, {len(a['runs'])} runs merged, equal to the one-machine database")
        return 1 if failed else 0
    finally:
        cluster.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
