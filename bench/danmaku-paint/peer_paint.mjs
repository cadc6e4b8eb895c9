// The peer's side of bench/danmaku-paint: serves page.html, the package and the fixture on
// 127.0.0.1, starts Debian's Chromium headless without a graphics processor on it, and takes
// the CPU time of Chromium's whole process tree (every process, every thread) between the
// page's start and stop marks. Prints one JSON object.
//
// usage: node peer_paint.mjs PACKAGE_DIR FIXTURE WARMUP SECONDS

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [packageDir, fixturePath, warmup, seconds] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const ticks = 100; // USER_HZ on Linux
const fixture = JSON.parse(fs.readFileSync(fixturePath, 'utf8'));

// utime + stime of every process below `root` (and of root), in seconds.
function treeCpu(root) {
    const parents = new Map();
    const cpu = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        let stat;
        try {
            stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
        } catch {
            continue; // gone meanwhile
        }
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        parents.set(Number(entry), Number(fields[1]));
        cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    }
    let total = 0;
    for (const [pid, seconds] of cpu) {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
            if (p === root) {
                total += seconds;
                break;
            }
        }
    }
    return total;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };
let browser = null;
const marks = {};
const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const send = (status, body, type = 'text/plain') => {
        res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store' });
        res.end(body);
    };
    if (req.method === 'POST') {
        let body = '';
        req.on('data', (chunk) => (body += chunk));
        req.on('end', () => {
            const data = JSON.parse(body || '{}');
            if (url.pathname === '/mark') {
                marks[data.name] = { cpu: treeCpu(browser.pid), wall: performance.now() / 1000 };
                send(200, 'ok');
                return;
            }
            if (url.pathname === '/result') {
                send(200, 'ok');
                const wall = marks.stop.wall - marks.start.wall;
                const cpu = marks.stop.cpu - marks.start.cpu;
                const frames = Math.max(data.frames, 1);
                console.log(JSON.stringify({
                    side: 'peer', count: fixture.count, frames: data.frames,
                    fps: data.frames / wall, shown_mean: data.shown_mean,
                    cpu_ms_per_frame: (cpu * 1000) / frames,
                    render_ms_per_frame: data.render_ms_per_frame,
                }));
                browser.kill('SIGTERM');
                server.close();
                return;
            }
            send(404, '');
        });
        return;
    }
    if (url.pathname === '/') return send(200, fs.readFileSync(path.join(here, 'page.html')), types['.html']);
    if (url.pathname === '/fixture.json') return send(200, JSON.stringify(fixture), types['.json']);
    if (url.pathname === '/config.json') {
        return send(200, JSON.stringify({ warmup: Number(warmup), seconds: Number(seconds) }), types['.json']);
    }
    if (url.pathname.startsWith('/danmaku/')) {
        const file = path.resolve(packageDir, url.pathname.slice('/danmaku/'.length));
        if (!file.startsWith(path.resolve(packageDir) + path.sep) || !fs.existsSync(file)) return send(404, '');
        return send(200, fs.readFileSync(file), types[path.extname(file)] ?? 'application/octet-stream');
    }
    send(404, '');
});

server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'danmaku-paint-peer-'));
    const flags = [
        '--headless=new', '--disable-gpu', '--window-size=1920,1080', '--no-first-run',
        '--no-default-browser-check', '--disable-extensions', '--mute-audio',
        `--user-data-dir=${profile}`,
    ];
    // Its sandbox cannot start as root; only then is it left off.
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    // DANMAKU_PAINT_DEBUG=1 shows the browser's log and the page's console.
    const debug = process.env.DANMAKU_PAINT_DEBUG === '1';
    if (debug) flags.push('--enable-logging=stderr', '--v=0');
    browser = spawn('chromium', [...flags, `http://127.0.0.1:${port}/`],
        { stdio: ['ignore', debug ? 'inherit' : 'ignore', debug ? 'inherit' : 'ignore'] });
    // Its helpers may still be writing into the profile as the browser itself ends.
    browser.on('exit', () => {
        try {
            fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
        } catch {
            // a left-over directory in the temporary directory is no failure of the run
        }
    });
    // Bounded: a page that never reports ends the run.
    setTimeout(() => {
        console.error('bench/danmaku-paint: the peer page did not report in time');
        browser.kill('SIGKILL');
        process.exit(1);
    }, (Number(warmup) + Number(seconds) + 60) * 1000).unref();
});
