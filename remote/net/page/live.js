'use strict';
// The live page: texts come from the program as JSON, values from its event stream.
let texts = {};
let snapshot = null;
let audio = null;
const heardDone = [];

const $ = (id) => document.getElementById(id);

function applyTexts() {
  for (const el of document.querySelectorAll('[data-text]')) el.textContent = texts[el.dataset.text] || '';
  document.documentElement.lang = texts.lang || 'zh-CN';
  $('heading').textContent = texts.heading || '';
  $('sound').textContent = texts.soundHint || '';
  $('chart').alt = texts.chart || '';
}

// A beep can only play once the page has had a gesture.
function unlockSound() {
  if (!audio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) audio = new Context();
  }
  if (audio && audio.state === 'suspended') audio.resume();
  $('sound').hidden = true;
}
document.addEventListener('click', unlockSound);
document.addEventListener('touchend', unlockSound);

function beep() {
  if (!audio || audio.state !== 'running') return;
  const tone = audio.createOscillator();
  const gain = audio.createGain();
  tone.frequency.value = 880;
  gain.gain.value = 0.2;
  tone.connect(gain).connect(audio.destination);
  tone.start();
  tone.stop(audio.currentTime + 0.3);
}

function channelCards(count) {
  const main = $('channels');
  while (main.children.length < count) {
    const card = $('channel').content.firstElementChild.cloneNode(true);
    card.id = 'ch' + main.children.length;
    main.appendChild(card);
    for (const el of card.querySelectorAll('[data-text]')) el.textContent = texts[el.dataset.text] || '';
  }
  while (main.children.length > count) main.lastElementChild.remove();
  return main.children;
}

function render(s) {
  const cards = channelCards(s.channels.length);
  const done = [];
  let alert = false;
  s.channels.forEach((ch, i) => {
    const card = cards[i];
    const picture = ch.charging ? 'charging.jpg' : 'idle.jpg';
    const img = card.querySelector('.state');
    if (img.getAttribute('src') !== picture) img.setAttribute('src', picture);
    img.alt = ch.stateText;
    card.querySelector('.label').textContent = ch.label;
    card.querySelector('.v').textContent = ch.v;
    card.querySelector('.ma').textContent = ch.ma;
    card.querySelector('.min').textContent = ch.min;
    card.querySelector('.mah').textContent = ch.mah;
    card.classList.toggle('finished', ch.done !== '');
    if (ch.done !== '') done.push(ch.done);
    // A finish heard for the first time, not one that was there when the page opened.
    if (ch.doneId > (heardDone[i] ?? 0) && snapshot !== null) alert = true;
    heardDone[i] = ch.doneId;
  });
  $('port').textContent = s.port;
  $('frames').textContent = s.frames;
  $('lost').textContent = s.lost;
  const box = $('done');
  box.replaceChildren(...done.map((text) => Object.assign(document.createElement('p'), { textContent: text })));
  box.hidden = done.length === 0;
  document.title = done.length > 0 ? done[done.length - 1] + ' - ' + s.title : s.title;
  if (alert) {
    if (navigator.vibrate) navigator.vibrate([300, 150, 300]);
    beep();
  }
  snapshot = s;
}

function listen() {
  const events = new EventSource('events');
  events.addEventListener('snapshot', (e) => {
    $('link').hidden = true;
    render(JSON.parse(e.data));
  });
  events.addEventListener('chart', (e) => {
    $('chart').src = 'chart.png?v=' + encodeURIComponent(e.data);
  });
  events.onerror = () => {
    $('link').textContent = texts.reconnecting || '';
    $('link').hidden = false;
  };
}

fetch('texts.json', { cache: 'no-store' })
  .then((r) => r.json())
  .then((t) => {
    texts = t;
    applyTexts();
  })
  .finally(listen);
