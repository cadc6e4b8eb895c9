// Drives the engine module of the npm package "danmaku" under node, frame by frame, over the
// fixtures our benchmark wrote (the whole feeds, and the comments our scheduler shows of them),
// and prints its per-frame and per-seek cost as JSON.
//
// Only the package's own engine loop runs: its four rendering hooks (framing, setup, render,
// remove) are empty functions passed in from here, and the comment sizes that its DOM/canvas
// setup would measure are given up front from the fixture (the same width estimate our
// scheduler uses, and the 32 px lane height of the 20 px font). Nothing of the package is
// changed. Timing matches the C++ side: runs of 16 frames, one clock read per run, the clock's
// own cost taken off.
//
// usage: node --experimental-detect-module peer_driver.mjs PACKAGE_DIR FIXTURE_DIR

import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [packageDir, fixtureDir] = process.argv.slice(2);
// The package reads the browser's clock when a frame comes without a time stamp; give it node's.
globalThis.window = { performance };
const load = (rel) => import(pathToFileURL(path.join(packageDir, rel)).href);
const { default: createEngine } = await load('src/engine/index.js');
const { default: seek } = await load('src/internal/seek.js');
const { default: clear } = await load('src/api/clear.js');
const { resetSpace } = await load('src/utils.js');

const BATCH = 16;
const FPS = 60;
const LANE_HEIGHT = 32;
// The package flies every comment for one duration (stage width / speed); ours flies a scrolling
// comment 6.8 s and up at speed 1, so the peer gets the same 6.8 s base.
const DURATION = 6.8;
const noop = () => {};
const engine = createEngine(noop, noop, noop, noop);

function readFixture(key, file = key) {
    const lines = fs.readFileSync(path.join(fixtureDir, file + '.txt'), 'utf8').split('\n');
    const seconds = Number(lines[0].split(' ')[2]);
    const rows = [];
    for (let i = 1; i < lines.length; i++) {
        if (!lines[i]) continue;
        const [time, mode, width] = lines[i].split(' ');
        rows.push({ time: Number(time), mode: mode === 'scroll' ? 'rtl' : mode, width: Number(width) });
    }
    return { key, seconds, rows };
}

// What the package's own init() sets up, minus the DOM: a media element stand-in whose clock we
// move, an empty stage, and the lane space.
function makeStage(fixture, lanes, canvas) {
    const comments = fixture.rows.map((row) => ({
        text: '',
        mode: row.mode,
        time: row.time,
        width: row.width,
        height: LANE_HEIGHT,
    }));
    const stage = {
        media: { currentTime: 0, playbackRate: 1, paused: false },
        comments,
        _: {
            stage: {},
            engine: { clear: noop },
            runningList: [],
            position: 0,
            duration: DURATION,
            width: canvas,
            height: lanes * LANE_HEIGHT,
            space: {},
            visible: true,
            paused: false,
        },
        clear() {
            return clear.call(this);
        },
    };
    resetSpace(stage._.space);
    return stage;
}

function framesFor(seconds) {
    const count = Math.floor(seconds * FPS);
    const now = new Float64Array(count);
    const stamp = new Float64Array(count);
    for (let k = 0; k < count; k++) {
        now[k] = k / FPS;
        stamp[k] = 1000 + (k * 1000) / FPS; // never 0: the package would read its own clock
    }
    return { now, stamp, count };
}

const clockNs = () => Number(process.hrtime.bigint());

function clockOverheadNs() {
    const samples = [];
    for (let i = 0; i < 2001; i++) {
        const a = process.hrtime.bigint();
        const b = process.hrtime.bigint();
        samples.push(Number(b - a));
    }
    samples.sort((x, y) => x - y);
    return samples[1000];
}

function percentile(samples, p) {
    if (samples.length === 0) return 0;
    const sorted = Float64Array.from(samples).sort();
    return sorted[Math.min(sorted.length - 1, Math.round(p * (sorted.length - 1)))];
}

function playPass(fixture, frames, lanes, canvas, overhead, samples) {
    const stage = makeStage(fixture, lanes, canvas);
    let passNs = 0;
    let shown = 0;
    for (let start = 0; start < frames.count; start += BATCH) {
        const end = Math.min(frames.count, start + BATCH);
        const t0 = process.hrtime.bigint();
        for (let k = start; k < end; k++) {
            stage.media.currentTime = frames.now[k];
            engine.call(stage, frames.stamp[k]);
        }
        const t1 = process.hrtime.bigint();
        const ns = Math.max(0, Number(t1 - t0) - overhead);
        passNs += ns;
        if (samples) samples.push(ns / (end - start));
        shown += stage._.runningList.length * (end - start);
    }
    return { passNs, shown };
}

function measureAdvance(fixture, lanes, canvas, overhead) {
    const frames = framesFor(fixture.seconds);
    playPass(fixture, frames, lanes, canvas, overhead, null); // warm the JIT up
    const samples = [];
    let totalNs = 0;
    let passes = 0;
    let shown = 0;
    const started = clockNs();
    while (passes < 3 || (clockNs() - started < 1e9 && totalNs < 0.2e9)) {
        const pass = playPass(fixture, frames, lanes, canvas, overhead, samples);
        totalNs += pass.passNs;
        shown += pass.shown;
        passes++;
    }
    let sum = 0;
    for (const s of samples) sum += s;
    return {
        mean_ns: sum / samples.length,
        median_ns: percentile(samples, 0.5),
        p99_ns: percentile(samples, 0.99),
        on_screen: shown / (passes * frames.count),
        passes,
    };
}

// Same seek points as the C++ side would draw are not needed: the cost depends on where, not
// on which exact second, so each side draws its own from a seeded generator.
function measureSeek(fixture, lanes, canvas) {
    let seed = 7;
    const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
    const samples = [];
    for (let i = 0; i < 300 + 30; i++) {
        const from = 14 + random() * (fixture.seconds - 15);
        let to = 12 + random() * (fixture.seconds - 13);
        if (Math.abs(to - from) < 5) to = from > fixture.seconds / 2 ? from - 5 : from + 5;
        const stage = makeStage(fixture, lanes, canvas);
        stage.media.currentTime = from - 2;
        seek.call(stage);
        let k = 0;
        for (let now = from - 2; now < from; now += 1 / FPS, k++) {
            stage.media.currentTime = now;
            engine.call(stage, 1000 + (k * 1000) / FPS);
        }
        // The package's seek handler and the frame after it, which takes the comments there.
        const t0 = process.hrtime.bigint();
        stage.media.currentTime = to;
        seek.call(stage);
        engine.call(stage, 1000 + (k * 1000) / FPS);
        const t1 = process.hrtime.bigint();
        if (i >= 30) samples.push(Number(t1 - t0)); // the first ones warm the JIT up
    }
    return { median_ns: percentile(samples, 0.5), p99_ns: percentile(samples, 0.99) };
}

const overhead = clockOverheadNs();
// advance: the whole feed (the package shows every comment); equal: only the comments our
// scheduler shows on that stage, so both carry the same load.
const result = { engine: 'danmaku@2.0.10', clock_overhead_ns: overhead, advance: {}, equal: {}, seek: {} };
for (const key of ['r1', 'r10', 'r100', 'r1000', 'episode']) {
    const fixture = readFixture(key);
    for (const lanes of [2, 4, 8]) {
        for (const canvas of [1280, 1920]) {
            const id = `${key}/lanes:${lanes}/canvas:${canvas}`;
            result.advance[id] = measureAdvance(fixture, lanes, canvas, overhead);
            result.equal[id] = measureAdvance(
                readFixture(key, `${key}-${lanes}-${canvas}`), lanes, canvas, overhead);
        }
    }
    result.seek[`${key}/lanes:4/canvas:1920`] = measureSeek(fixture, 4, 1920);
    process.stderr.write(`peer: ${key} done\n`);
}
process.stdout.write(JSON.stringify(result, null, 2) + '\n');
