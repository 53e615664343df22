// browser.mjs — a headless chromium driven by the tests, one command a line on standard
// input, one JSON answer a line on standard output. Commands: {"op": ..., ...}
//   goto {url}                 -> {status, url}     (401 when a login is refused)
//   text {selector}            -> {text}           (innerText of the first match)
//   html {selector}            -> {html}           (innerHTML of the first match)
//   count {selector}           -> {count}
//   attribute {selector, name} -> {value}
//   click {selector}           -> {url}             (a submit button: waits for the page it loads)
//   dblclick {selector}        -> {url}             (waits for the page the double click loads)
//   select {selector, value}   -> {}               (chooses an option of a list)
//   upload {selector, path}    -> {}               (a file input's file)
//   key {key}                  -> {url}             (a key pressed on the page; waits for a page it loads)
//   fill {selector, value}     -> {}
//   drag {selector, fraction}  -> {}               (the mouse drags a range input's thumb)
//   screenshot {path}          -> {}               (the whole page, PNG)
//   evaluate {script}          -> {value}
//   auth {user, password}      -> {}               (HTTP Basic credentials for what follows)
//   quit                       -> {}
// Every answer carries "ok"; a failed command answers {"ok": false, "error": ...}.
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const kTimeoutMs = 10000;

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, headless: true });
let context = await browser.newContext();
let page = await context.newPage();
page.setDefaultTimeout(kTimeoutMs);

// A new context with Basic credentials, so that the pages asking for a login get them.
async function withCredentials(user, password) {
    await context.close();
    context = await browser.newContext({ httpCredentials: { username: user, password } });
    page = await context.newPage();
    page.setDefaultTimeout(kTimeoutMs);
}

// Drags the thumb of a horizontal range input to `fraction` of its width.
async function dragRange(selector, fraction) {
    const box = await page.locator(selector).first().boundingBox();
    if (!box) throw new Error(`${selector} is not shown`);
    const y = box.y + box.height / 2;
    const from = await page.locator(selector).first().evaluate((e) => (e.value - e.min) / (e.max - e.min));
    await page.mouse.move(box.x + from * box.width, y);
    await page.mouse.down();
    await page.mouse.move(box.x + fraction * box.width, y, { steps: 8 });
    await page.mouse.up();
}

const commands = {
    goto: async (c) => {
        try {
            const reply = await page.goto(c.url, { waitUntil: "load" });
            return { status: reply ? reply.status() : 0, url: page.url() };
        } catch (error) {
            // Chromium ends a navigation that a Basic login challenge refuses with this error.
            if (String(error.message).includes("ERR_INVALID_AUTH_CREDENTIALS")) return { status: 401, url: c.url };
            throw error;
        }
    },
    text: async (c) => ({ text: await page.locator(c.selector).first().innerText() }),
    html: async (c) => ({ html: await page.locator(c.selector).first().innerHTML() }),
    count: async (c) => ({ count: await page.locator(c.selector).count() }),
    attribute: async (c) => ({ value: await page.locator(c.selector).first().getAttribute(c.name) }),
    click: async (c) => {
        const target = page.locator(c.selector).first();
        const submits = await target.evaluate((e) => e.type === "submit" || e.tagName === "A");
        if (submits) await Promise.all([page.waitForEvent("load"), target.click()]);
        else await target.click();
        return { url: page.url() };
    },
    dblclick: async (c) => {
        await Promise.all([page.waitForEvent("load"), page.locator(c.selector).first().dblclick()]);
        return { url: page.url() };
    },
    upload: async (c) => { await page.locator(c.selector).first().setInputFiles(c.path); return {}; },
    select: async (c) => { await page.locator(c.selector).first().selectOption(c.value); return {}; },
    key: async (c) => {
        await Promise.all([page.waitForEvent("load"), page.keyboard.press(c.key)]);
        return { url: page.url() };
    },
    fill: async (c) => { await page.locator(c.selector).first().fill(c.value); return {}; },
    drag: async (c) => { await dragRange(c.selector, c.fraction); return {}; },
    screenshot: async (c) => { await page.screenshot({ path: c.path, fullPage: true }); return {}; },
    evaluate: async (c) => ({ value: await page.evaluate(c.script) }),
    auth: async (c) => { await withCredentials(c.user, c.password); return {}; },
};

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
    if (!line.trim()) continue;
    const command = JSON.parse(line);
    if (command.op === "quit") break;
    let answer;
    try {
        const run = commands[command.op];
        if (!run) throw new Error(`unknown command ${command.op}`);
        answer = { ok: true, ...(await run(command)) };
    } catch (error) {
        answer = { ok: false, error: String(error && error.message ? error.message : error) };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
}
await browser.close();
process.stdout.write(JSON.stringify({ ok: true }) + "\n");
